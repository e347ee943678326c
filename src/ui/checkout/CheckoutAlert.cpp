/*
 * Shared checkout widgets: a non-blocking alert with one OK button, and the captioned amount box
 * that both card dialogs use.
 */
#include "ui/checkout/CheckoutAlert.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

void showCheckoutAlert(QWidget* parent, const QString& message) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QCoreApplication::translate("CheckoutAlert", "Checkout"), message,
                                QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("checkoutAlert"));
    // Plain text format shows the message literally, even when it contains markup.
    box->setTextFormat(Qt::PlainText);
    // With WA_DeleteOnClose and open(), the box frees itself after OK, and the caller neither
    // waits for it nor keeps it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* ok = box->addButton(QCoreApplication::translate("CheckoutAlert", "OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("checkoutAlertOk"));
    box->setDefaultButton(ok);
    box->open();
}

QWidget* makeAmountBox(const QString& caption, const QString& valueObjectName, QLabel** valueLabel, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setFrameShape(QFrame::StyledPanel);
    // A value name of "balanceLabel", for example, gives a frame named "balanceLabelBox".
    box->setObjectName(valueObjectName + QStringLiteral("Box"));
    auto* layout = new QVBoxLayout(box);
    auto* title = new QLabel(caption, box);
    title->setAlignment(Qt::AlignCenter);
    auto* value = new QLabel(box);
    value->setObjectName(valueObjectName);
    value->setAlignment(Qt::AlignCenter);
    QFont f = value->font();
    f.setPointSize(22);
    f.setBold(true);
    value->setFont(f);
    layout->addWidget(title);
    layout->addWidget(value);
    *valueLabel = value;
    return box;
}
