#include "ui/common/AuthenticateDialog.h"

#include "app/AppContext.h"
#include "app/ErrorHandlers.h"
#include "common/Log.h"
#include "store/Preferences.h"
#include "store/UserRepository.h"
#include "ui/common/Feedback.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

AuthenticateDialog::AuthenticateDialog(QWidget* parent, AppContext& ctx) : QDialog(parent), db_(ctx.database()) {
    setObjectName(QStringLiteral("authenticateDialog"));
    setWindowTitle(QStringLiteral("Authenticate"));
    setModal(true);
    setMinimumWidth(420);

    username_ = new QLineEdit(this);
    username_->setObjectName(QStringLiteral("usernameField"));
    username_->setPlaceholderText(QStringLiteral("Username"));
    username_->setText(ctx.preferences().getString(QString::fromLatin1(PrefKeys::username)).value_or(QString()));

    pin_ = new QLineEdit(this);
    pin_->setObjectName(QStringLiteral("pinField"));
    pin_->setPlaceholderText(QStringLiteral("Pin No"));
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    pin_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pin_));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* submit = new QPushButton(QStringLiteral("Submit"), this);
    submit->setObjectName(QStringLiteral("submitButton"));
    submit->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Username"), username_);
    form->addRow(QStringLiteral("Pin No"), pin_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(submit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit, &QPushButton::clicked, this, &AuthenticateDialog::submit);
    // An empty PIN is no answer: Submit waits for one.
    submit->setEnabled(false);
    connect(pin_, &QLineEdit::textChanged, submit,
            [submit](const QString& text) { submit->setEnabled(!text.trimmed().isEmpty()); });
    if (username_->text().isEmpty())
        username_->setFocus();
    else
        pin_->setFocus();
}

void AuthenticateDialog::submit() {
    if (pin_->text().trimmed().isEmpty())
        return;
    try {
        const bool found = !UserRepository(db_).checkPin(username_->text(), pin_->text()).isEmpty();
        done(found ? QDialog::Accepted : QDialog::Rejected);
    } catch (...) {
        // A database fault is a no: the protected action stays undone, and the fault is recorded.
        diagnostic(QStringLiteral("PIN check failed: ") + currentExceptionText());
        done(QDialog::Rejected);
    }
}

QCoro::Task<bool> showAuthenticateDialog(QWidget* context, AppContext& ctx) {
    // Deleted only after its answer has arrived: the finished signal reaches us queued, and a dialog deleted on
    // close would take that queued answer with it.
    auto* dialog = new AuthenticateDialog(rootWindow(context), ctx);
    dialog->open();
    const auto result = co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}
