/*
 * Each prompt forwards to its dialog function and passes the answer on. confirm and
 * confirmDestructive differ only in making Cancel the default. authenticate supplies the stored
 * context.
 */
#include "ui/common/DialogCashierPrompts.h"

#include "ui/common/AuthenticateDialog.h"
#include "ui/common/ConfirmDialog.h"

QCoro::Task<bool> DialogCashierPrompts::authenticate(QWidget* context) {
    co_return co_await showAuthenticateDialog(context, ctx_);
}

QCoro::Task<bool> DialogCashierPrompts::confirm(QWidget* context, const QString& title, const QString& text) {
    co_return co_await showConfirmDialog(context, title, text);
}

QCoro::Task<bool> DialogCashierPrompts::confirmDestructive(QWidget* context, const QString& title,
                                                           const QString& text) {
    co_return co_await showConfirmDialog(context, title, text, true);
}
