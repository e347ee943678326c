#pragma once

#include <QDialog>
#include <QImage>

// Shows a rendered receipt as it would come out of the printer, on a scrollable strip of paper.
class ReceiptPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReceiptPreviewDialog(const QImage& receipt, const QString& caption, QWidget* parent = nullptr);
    const QImage& receipt() const { return receipt_; }

private:
    QImage receipt_;
};
