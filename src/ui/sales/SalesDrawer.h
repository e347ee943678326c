#pragma once

#include <QMap>
#include <QWidget>

class QPushButton;

// The drawer of the sales screen: a panel headed "Menus" that slides over the left edge, with a dimmed backdrop
// that closes it. Each entry is a button named "drawer_" + the entry text without blanks.
class SalesDrawer : public QWidget {
    Q_OBJECT
public:
    SalesDrawer(const QStringList& entries, QWidget* parent);

    static QString buttonName(const QString& entry);
    void setEntryVisible(const QString& entry, bool visible);
    QPushButton* button(const QString& entry) const { return buttons_.value(entry); }

    void open();
    void close();

signals:
    void entryChosen(const QString& entry);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* panel_;
    QStringList order_;
    QMap<QString, QPushButton*> buttons_;
};
