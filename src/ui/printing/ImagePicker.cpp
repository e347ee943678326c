/*
 * Opens a file dialog for one existing image file, awaits its finished signal and returns the
 * first selected path; cancelling, an empty selection or a dialog destroyed while open all give
 * nothing.
 */
#include "ui/printing/ImagePicker.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>
#include <qcoro/qcorosignal.h>

QCoro::Task<std::optional<QString>> FileDialogImagePicker::pickImage(QWidget* context) {
    auto* dialog = new QFileDialog(context, QCoreApplication::translate("FileDialogImagePicker", "Select Logo"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QCoreApplication::translate("FileDialogImagePicker", "Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"),
         QCoreApplication::translate("FileDialogImagePicker", "All files (*)")});
    QPointer<QFileDialog> watched(dialog);
    dialog->open();
    // Deleted only after finished() has reached us (QCoro delivers it queued).
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // The dialog is a child of context, so it can be deleted together with it while open; watched
    // is checked before reading its selection.
    if (!watched)
        co_return std::nullopt;
    const QStringList files = result == QDialog::Accepted ? watched->selectedFiles() : QStringList();
    watched->deleteLater();
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}
