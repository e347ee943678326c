/*
 * Helpers shared by the screens. rootWindow finds the outermost window, the message bars go to
 * that window's SnackBarHost, and processing dialogs are opened on the outermost window and later
 * found again there by hideDialog.
 */
#include "ui/common/Feedback.h"

#include "ui/common/ProcessingDialog.h"
#include "ui/common/SnackBarHost.h"

#include <QTextDocument>
#include <QWidget>

QString plainToolTip(const QString& text) {
    // An empty text stays empty, so no tool tip is shown. Any other text becomes escaped rich text
    // that Qt shows literally.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// Walks up the parent chain to the outermost widget. A null context gives null.
QWidget* rootWindow(const QWidget* context) {
    auto* root = const_cast<QWidget*>(context);
    while (root && root->parentWidget())
        root = root->parentWidget();
    return root;
}

void showCustomSnackBar(QWidget* context, const QString& message) {
    SnackBarHost::of(context).show(message, SnackBarHost::Style::Alert);
}

void showMessageBar(QWidget* context, const QString& message) {
    SnackBarHost::of(context).show(message, SnackBarHost::Style::Standard);
}

void showProcessingDialog(QWidget* context) {
    auto* dialog = new ProcessingDialog(rootWindow(context));
    // Deleted on close, so each dismissed dialog is freed without further calls.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void hideDialog(QWidget* context) {
    // Only direct children of the outermost window are searched, which is where
    // showProcessingDialog puts them.
    const auto dialogs = rootWindow(context)->findChildren<ProcessingDialog*>(QString(), Qt::FindDirectChildrenOnly);
    // Children are kept in creation order: the last visible one is the topmost.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
        // Hidden dialogs are skipped. If none is visible, the loop ends without closing anything.
        if ((*it)->isVisible()) {
            (*it)->dismiss();
            return;
        }
    }
}
