/*
 * Builds the PIN dialog and checks the answer. showWait is the one place that enables Submit. It
 * runs at start, on every PIN change and once a second while a wait is running. submit asks
 * checkPinEntry and then accepts, rejects or keeps the dialog open with a wait.
 * showAuthenticateDialog opens the dialog without a nested event loop and awaits its finished
 * signal.
 */
#include "ui/common/AuthenticateDialog.h"

#include "app/AppContext.h"
#include "app/CashierChecks.h"
#include "ui/common/Feedback.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

AuthenticateDialog::AuthenticateDialog(QWidget* parent, AppContext& ctx) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("authenticateDialog"));
    setWindowTitle(tr("Authenticate"));
    setModal(true);
    setMinimumWidth(420);

    username_ = new QLineEdit(this);
    username_->setObjectName(QStringLiteral("usernameField"));
    username_->setPlaceholderText(tr("Username"));
    username_->setText(signedInUsername(ctx));

    pin_ = new QLineEdit(this);
    pin_->setObjectName(QStringLiteral("pinField"));
    pin_->setPlaceholderText(tr("Pin No"));
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    // Only digits can be typed. The validator is a child of pin_ and is deleted with it.
    pin_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pin_));

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    submit_ = new QPushButton(tr("Submit"), this);
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setDefault(true);

    waitLabel_ = new QLabel(this);
    waitLabel_->setObjectName(QStringLiteral("pinWaitLabel"));
    waitLabel_->setTextFormat(Qt::PlainText);
    waitLabel_->setWordWrap(true);
    waitLabel_->hide();
    // Ticks once a second, so the wait message counts down. The timer runs only while a wait is in
    // force.
    waitTimer_ = new QTimer(this);
    waitTimer_->setInterval(1000);
    connect(waitTimer_, &QTimer::timeout, this, &AuthenticateDialog::showWait);

    auto* form = new QFormLayout;
    form->addRow(tr("Username"), username_);
    form->addRow(tr("Pin No"), pin_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(submit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addLayout(form);
    layout->addWidget(waitLabel_);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit_, &QPushButton::clicked, this, &AuthenticateDialog::submit);
    // An empty PIN is no answer, and none is taken while a wait runs: Submit waits for both.
    submit_->setEnabled(false);
    connect(pin_, &QLineEdit::textChanged, this, [this] { showWait(); });
    if (username_->text().isEmpty())
        username_->setFocus();
    else
        pin_->setFocus();
    // Covers a wait that is already running when the dialog opens.
    showWait();
}

void AuthenticateDialog::showWait() {
    // A wait of zero or less means none. The timer is started only if it is idle, so repeated
    // calls do not restart its second.
    const std::chrono::seconds wait = pinEntryWait(ctx_);
    const bool waiting = wait > std::chrono::seconds::zero();
    waitLabel_->setVisible(waiting);
    if (waiting) {
        waitLabel_->setText(pinWaitMessage(wait));
        if (!waitTimer_->isActive())
            waitTimer_->start();
    } else {
        waitTimer_->stop();
    }
    submit_->setEnabled(!waiting && !pin_->text().trimmed().isEmpty());
}

// A refusal with no wait rejects the dialog. A refusal with a wait, or a Waiting outcome, keeps it
// open. Clearing the PIN also fires textChanged, which disables Submit.
void AuthenticateDialog::submit() {
    if (pin_->text().trimmed().isEmpty())
        return;
    const EntryCheck check = checkPinEntry(ctx_, username_->text(), pin_->text());
    switch (check.outcome) {
    case EntryCheck::Outcome::Accepted:
        done(QDialog::Accepted);
        return;
    case EntryCheck::Outcome::Refused:
        if (check.wait == std::chrono::seconds::zero()) {
            done(QDialog::Rejected);
            return;
        }
        break;
    case EntryCheck::Outcome::Waiting:
        break;
    }
    // Too many wrong PINs: the dialog stays and shows how long the next try has to wait.
    pin_->clear();
    showWait();
}

// The dialog is parented on the outermost window and opened with open, so the coroutine suspends
// instead of blocking. Only an Accepted result counts as yes.
QCoro::Task<bool> showAuthenticateDialog(QWidget* context, AppContext& ctx) {
    // Deleted only after its answer has arrived: the finished signal reaches us queued, and a dialog deleted on
    // close would take that queued answer with it.
    auto* dialog = new AuthenticateDialog(rootWindow(context), ctx);
    dialog->open();
    const auto result = co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}
