#pragma once

#include <QWidget>

// The twelve-key amount keypad of the checkout dialogs: 1-9, "C", 0 and "←" in three columns.
// Keys never take the focus, so the amount field keeps it and the keyboard keeps working.
class AmountKeypad : public QWidget {
    Q_OBJECT
public:
    explicit AmountKeypad(QWidget* parent = nullptr);

    // The object name of a key's button ("keypad_7", "keypad_C", "keypad_back"), for tests and styling.
    static QString buttonName(const QString& key);

signals:
    void keyPressed(const QString& key);
};
