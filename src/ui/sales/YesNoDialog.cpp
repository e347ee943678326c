/*
 * Shows a modal question box with No and Yes buttons and waits for it to finish as a coroutine.
 * The answer is true only when Yes was clicked. Escape, No, or closing the box any other way all
 * give false.
 */
#include "ui/sales/YesNoDialog.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

QCoro::Task<bool> askYesNo(QWidget* context, const QString& title, const QString& text) {
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, context);
    box->setObjectName(QStringLiteral("yesNoDialog"));
    box->setTextFormat(Qt::PlainText);
    QPushButton* no = box->addButton(QCoreApplication::translate("YesNoDialog", "No"), QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("noButton"));
    no->setToolTip(QCoreApplication::translate("YesNoDialog", "No (Esc)"));
    QPushButton* yes = box->addButton(QCoreApplication::translate("YesNoDialog", "Yes"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("yesButton"));
    yes->setToolTip(QCoreApplication::translate("YesNoDialog", "Yes (Enter)"));
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    bool answeredYes = false;
    // The flag lives in the coroutine frame, which survives the co_await, so capturing it by
    // reference holds until the answer is returned.
    QObject::connect(yes, &QPushButton::clicked, box, [&answeredYes] { answeredYes = true; });
    box->open();
    // Deleted only after the wait: a box deleted on close would take the resumption of this coroutine with it.
    co_await qCoro(box.data(), &QDialog::finished);
    // The box may have been destroyed with its parent during the wait; the QPointer is then null
    // and nothing is deleted.
    if (box)
        box->deleteLater();
    co_return answeredYes;
}
