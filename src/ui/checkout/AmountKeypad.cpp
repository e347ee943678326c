/*
 * Builds the twelve-button keypad and forwards each press as keyPressed, carrying the key's text
 * for the dialogs to interpret; no amount is held here.
 */
#include "ui/checkout/AmountKeypad.h"

#include <QGridLayout>
#include <QPushButton>

namespace {
const QString kBack = QStringLiteral("←");
}

AmountKeypad::AmountKeypad(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("amountKeypad"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                           QStringLiteral("9"), QStringLiteral("C"), QStringLiteral("0"), kBack};
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys[i];
        auto* button = new QPushButton(key, this);
        button->setObjectName(buttonName(key));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setMinimumSize(84, 64);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QFont f = button->font();
        f.setPointSize(18);
        button->setFont(f);
        connect(button, &QPushButton::clicked, this, [this, key] { emit keyPressed(key); });
        // Index i fills row i / 3 and column i % 3, so the twelve keys make four rows, and "C",
        // "0" and the back key (indices 9 to 11) form the bottom row.
        grid->addWidget(button, i / 3, i % 3);
    }
}

QString AmountKeypad::buttonName(const QString& key) {
    // The back key is named keypad_back; every other key is keypad_ followed by its text, for
    // example keypad_C.
    return key == kBack ? QStringLiteral("keypad_back") : QStringLiteral("keypad_") + key;
}
