#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The file picker the logo selection asks: one image file, nothing when the cashier cancels; a failure throws
// std::runtime_error. Tests answer it without a dialog.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickImage(QWidget* context) = 0;
};

// The desktop's file dialog, opened without a nested event loop and awaited.
class FileDialogImagePicker : public ImagePicker {
public:
    QCoro::Task<std::optional<QString>> pickImage(QWidget* context) override;
};
