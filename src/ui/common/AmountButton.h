#pragma once

#include <QPushButton>

class QLabel;

// The large button of a selling screen that shows the amount in big figures over its caption (CHECKOUT on the sales
// screen, "Process Refund" on the refund page). It never takes the focus: its screen gives it a function key.
class AmountButton : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        QString objectName;
        QString amountObjectName;
        QString caption;
        QString captionObjectName;
        QString tone; // "go" or "stop": the theme's colours for it
        QString toolTip;
    };

    explicit AmountButton(const Look& look, QWidget* parent = nullptr);

    void setAmount(const QString& text);
    QString amount() const;

private:
    QLabel* amount_;
};
