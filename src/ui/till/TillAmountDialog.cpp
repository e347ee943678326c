/*
 * An amount dialog that reformats the field as cents on every user edit. On Submit it validates
 * the text with TillSession::amountProblem and hands the parsed number to the caller's Submit
 * function. A validation problem is shown under the field, and a std::exception from Submit is
 * logged and shown as a snack bar; in both cases the dialog stays open. Only a Submit that returns
 * normally reaches accept(), because Escape, reject() and the window's close are ignored.
 */
#include "ui/till/TillAmountDialog.h"

#include "common/FormatAmount.h"
#include "common/Log.h"
#include "till/TillSession.h"
#include "ui/common/Feedback.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The same window hints as the team summary: a title bar without the close button.
TillAmountDialog::TillAmountDialog(const QString& title, const QString& initialText, Submit submit, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), submit_(std::move(submit)) {
    setObjectName(QStringLiteral("TillAmountDialog"));
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(520);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("tillDialogTitle"));
    heading->setWordWrap(true);
    QFont hf = heading->font();
    hf.setPointSize(16);
    hf.setBold(true);
    heading->setFont(hf);

    auto* caption = new QLabel(tr("Amount"), this);
    amountField_ = new QLineEdit(initialText, this);
    amountField_->setObjectName(QStringLiteral("amountField"));
    // Asks an on-screen keyboard for a numeric layout.
    amountField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountField_->setMinimumHeight(52);
    QFont ff = amountField_->font();
    ff.setPointSize(20);
    amountField_->setFont(ff);
    caption->setBuddy(amountField_);

    errorLabel_ = new QLabel(this);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setObjectName(QStringLiteral("amountError"));
    errorLabel_->hide();

    submitButton_ = new QPushButton(tr("Submit"), this);
    submitButton_->setObjectName(QStringLiteral("submitButton"));
    submitButton_->setDefault(true);
    submitButton_->setMinimumSize(160, 52);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(12);
    root->addWidget(heading);
    root->addWidget(caption);
    root->addWidget(amountField_);
    root->addWidget(errorLabel_);
    root->addWidget(submitButton_, 0, Qt::AlignRight);

    // textEdited fires only for user edits, not for setText. The reformatting in onEdited
    // therefore does not trigger itself again.
    connect(amountField_, &QLineEdit::textEdited, this, &TillAmountDialog::onEdited);
    connect(submitButton_, &QPushButton::clicked, this, &TillAmountDialog::onSubmit);
    // Focus and cursor are placed at the end, so typed digits follow the initial text.
    amountField_->setFocus();
    amountField_->setCursorPosition(amountField_->text().size());
}

QString TillAmountDialog::errorText() const {
    // The label keeps its last text while hidden, so its visibility, not its text, decides whether
    // a problem is reported.
    return errorLabel_->isHidden() ? QString() : errorLabel_->text();
}

void TillAmountDialog::onEdited(const QString& text) {
    // Digits are read as cents, like on a till keypad: "0.00" then 1, 2, 5, 0 shows 0.01, 0.12, 1.25, 12.50.
    amountField_->setText(formatAmount(text));
    amountField_->setCursorPosition(amountField_->text().size());
}

void TillAmountDialog::onSubmit() {
    const QString text = amountField_->text();
    // No problem maps to "", which both clears and hides the label.
    const QString problem = TillSession::amountProblem(text).value_or(QString());
    errorLabel_->setText(problem);
    errorLabel_->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        return;
    try {
        // The text has passed validation before it is parsed. If Submit throws a std::exception,
        // the dialog is neither accepted nor cleared.
        submit_(text.toDouble());
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("ERROR: till action not recorded: ") + QString::fromUtf8(e.what()));
        showCustomSnackBar(this, tr("Error: ") + QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

void TillAmountDialog::reject() {
    // Only Submit closes a till dialog.
}

void TillAmountDialog::closeEvent(QCloseEvent* event) {
    // The window's own close button or Alt+F4: ignored (Submit closes the dialog through done()).
    event->ignore();
}

void TillAmountDialog::keyPressEvent(QKeyEvent* event) {
    // Enter submits even when the button has no focus. Escape is swallowed before QDialog can turn
    // it into reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onSubmit();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
