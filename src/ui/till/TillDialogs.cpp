/*
 * Opens the till dialogs without blocking: each is shown with open(), awaited through its
 * finished() signal, then deleted later. An amount dialog records through a TillSession that is
 * moved into a shared_ptr held by its submit callback. The closing flow awaits the amount dialog,
 * then the team summary, and finally clears the navigator down to the sign-in route.
 */
#include "ui/till/TillDialogs.h"

#include "till/TillSession.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/till/TeamSummaryDialog.h"
#include "ui/till/TillAmountDialog.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>

namespace {

// Deleted only after its finished() has reached us: QCoro delivers the signal queued to the dialog, and a dialog
// deleted on close would swallow it.
QCoro::Task<void> awaitClosed(QDialog* dialog) {
    // open() shows the dialog window-modal and returns at once, so the coroutine suspends rather
    // than running a nested event loop.
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
}

QCoro::Task<void> recordAmount(QWidget* parent, TillSession session, const QString& title, const QString& initial,
                               const char* action) {
    // The callback holds the shared session, so the session lives at least as long as the dialog
    // keeps its Submit function.
    auto shared = std::make_shared<TillSession>(std::move(session));
    auto* dialog = new TillAmountDialog(
        title, initial,
        [shared, action](double amount) { shared->recordTillAction(QString::fromLatin1(action), amount); }, parent);
    co_await awaitClosed(dialog);
}

// Signing out after the register is closed: every screen goes, the sign-in screen stays alone.
void returnToSignIn(QWidget* context) {
    // Does nothing when there is no navigator or no sign-in route. Otherwise it pops until pop()
    // reports nothing left, then replaces the remaining screen with the sign-in screen.
    Navigator* nav = Navigator::of(context);
    if (!nav || !nav->hasRoute(QString::fromLatin1(Routes::signIn)))
        return;
    while (nav->pop()) {
    }
    nav->replaceNamed(QString::fromLatin1(Routes::signIn));
}

} // namespace

QCoro::Task<void> showOpenCloseDialog(QWidget* parent, TillSession session) {
    co_await recordAmount(parent, session, QCoreApplication::translate("TillAmountDialog", "Enter Opening Cash"),
                          QStringLiteral("0.00"), TillAction::Open);
}

QCoro::Task<void> showCashWithdrawalDialog(QWidget* parent, TillSession session) {
    co_await recordAmount(
        parent, session,
        QCoreApplication::translate("TillAmountDialog", "Please input the cash to be Withdrawn from the Drawer"),
        QStringLiteral("0.0"), TillAction::Withdrawal);
}

QCoro::Task<void> showClosingBalanceDialog(QWidget* parent, TillSession session) {
    // The parent may be deleted while the amount dialog is open. In that case where is null and
    // the summary opens without a parent.
    QPointer<QWidget> where(parent);
    co_await recordAmount(
        parent, session, QCoreApplication::translate("TillAmountDialog", "Please input the cash balance in the Drawer"),
        QStringLiteral("0.0"), TillAction::Close);
    // recordAmount received a copy of session, so session can still be moved here.
    co_await showTeamSummaryDialog(where, std::move(session));
}

QCoro::Task<void> showTeamSummaryDialog(QWidget* parent, TillSession session) {
    QPointer<QWidget> where(parent);
    // TeamSummaryDialog keeps a reference to the session. shared lives in this coroutine frame
    // until the dialog has finished.
    auto shared = std::make_shared<TillSession>(std::move(session));
    co_await awaitClosed(new TeamSummaryDialog(*shared, parent));
    // The sign-out happens only if the parent still exists once the dialog has ended.
    if (where)
        returnToSignIn(where);
}
