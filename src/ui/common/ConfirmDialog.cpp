/*
 * Builds a new confirmation dialog on each call, parented on the outermost window. It opens the
 * dialog without a nested event loop and awaits finished, then schedules deletion. The answer is
 * true only for Accepted.
 */
#include "ui/common/ConfirmDialog.h"

#include "ui/common/Feedback.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

QCoro::Task<bool> showConfirmDialog(QWidget* context, const QString& title, const QString& text, bool cancelIsDefault) {
    auto* dialog = new QDialog(rootWindow(context));
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(460);

    auto* heading = new QLabel(title, dialog);
    // Plain text, so a title or body from outside the program is never read as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("role", QStringLiteral("dialogHeading"));
    auto* body = new QLabel(text, dialog);
    body->setTextFormat(Qt::PlainText);
    body->setObjectName(QStringLiteral("confirmText"));
    body->setWordWrap(true);
    auto* cancel = new QPushButton(QCoreApplication::translate("ConfirmDialog", "Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QCoreApplication::translate("ConfirmDialog", "OK"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    // Swapping the default puts Enter on Cancel. OK loses autoDefault so that it cannot take the
    // default back.
    if (cancelIsDefault) {
        ok->setAutoDefault(false);
        cancel->setDefault(true);
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addLayout(buttons);

    dialog->open();
    // Focus is set after open, so Cancel holds it when the dialog appears.
    if (cancelIsDefault)
        cancel->setFocus();
    // Deleted only after the queued finished signal has reached us (see showAuthenticateDialog).
    const auto result = co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}
