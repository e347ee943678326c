/*
 * Shows a rendered receipt image in a dialog: a caption above, the image centred in a scroll area,
 * and a single Close button. It keeps its own QImage for receipt().
 */
#include "ui/printing/ReceiptPreviewDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ReceiptPreviewDialog::ReceiptPreviewDialog(const QImage& receipt, const QString& caption, QWidget* parent)
    : QDialog(parent), receipt_(receipt) {
    setObjectName(QStringLiteral("receiptPreviewDialog"));
    setWindowTitle(tr("Receipt Preview"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("previewCaption"));
    layout->addWidget(title);

    auto* paper = new QLabel(this);
    paper->setObjectName(QStringLiteral("previewImage"));
    paper->setPixmap(QPixmap::fromImage(receipt_));
    paper->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(paper);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setObjectName(QStringLiteral("previewScroll"));
    // The minimum width is the image width plus 40 px, so a 384 px wide receipt asks for at least
    // 424 px. The height has a fixed 560 px minimum, and longer receipts scroll.
    scroll->setMinimumWidth(receipt_.width() + 40);
    scroll->setMinimumHeight(560);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    // Close has RejectRole, so clicking it emits rejected, which is routed to reject(). QDialog's
    // Escape handling also rejects.
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closePreviewButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
