/*
 * Shows a download's progress as a ProcessingDialog with a text label added underneath. open
 * replaces any dialog already shown, setText updates the label, and close dismisses the dialog and
 * schedules its deletion. Because dialog and label are held through QPointer, setText and close do
 * nothing once either is gone.
 */
#include "ui/sales/WaitDialogProgress.h"

#include "ui/common/ProcessingDialog.h"

#include <QLabel>
#include <QVBoxLayout>

// Closing here keeps the dialog from outliving the object that opened it.
WaitDialogProgress::~WaitDialogProgress() {
    close();
}

void WaitDialogProgress::open(const QString& text) {
    // The earlier dialog is closed first, so each progress object shows at most one.
    close();
    auto* dialog = new ProcessingDialog(context_ ? context_->window() : nullptr);
    dialog->setObjectName(QStringLiteral("downloadProgressDialog"));
    // The processing dialog says "Please wait..."; the download adds what it is doing below.
    auto* label = new QLabel(text, dialog);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("downloadProgressText"));
    label->setAlignment(Qt::AlignCenter);
    // When the dialog's layout is not a vertical box, the label is placed by hand near the bottom
    // instead.
    if (auto* layout = qobject_cast<QVBoxLayout*>(dialog->layout()))
        layout->addWidget(label);
    else
        label->move(20, dialog->height() - 40);
    dialog_ = dialog;
    label_ = label;
    dialog->open();
}

void WaitDialogProgress::setText(const QString& text) {
    if (label_)
        label_->setText(text);
}

void WaitDialogProgress::close() {
    // On a cleared or destroyed pointer the cast yields null, so a second close only clears the
    // pointers.
    if (auto* dialog = qobject_cast<ProcessingDialog*>(dialog_.data())) {
        dialog->dismiss();
        dialog->deleteLater();
    }
    dialog_.clear();
    label_.clear();
}
