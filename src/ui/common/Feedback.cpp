#include "ui/common/Feedback.h"

#include "ui/common/ProcessingDialog.h"
#include "ui/common/SnackBarHost.h"

#include <QWidget>

void showCustomSnackBar(QWidget* context, const QString& message) {
    SnackBarHost::of(context).show(message, SnackBarHost::Style::Alert);
}

void showMessageBar(QWidget* context, const QString& message) {
    SnackBarHost::of(context).show(message, SnackBarHost::Style::Standard);
}

void showProcessingDialog(QWidget* context) {
    auto* dialog = new ProcessingDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void hideDialog(QWidget* context) {
    const auto dialogs = context->window()->findChildren<ProcessingDialog*>(QString(), Qt::FindDirectChildrenOnly);
    // Children are kept in creation order: the last visible one is the topmost.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
        if ((*it)->isVisible()) {
            (*it)->dismiss();
            return;
        }
    }
}
