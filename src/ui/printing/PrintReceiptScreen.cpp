/*
 * Builds the test print screen, a title and a centred button whose click hands printTestReceipt to
 * startGuarded. printTestReceipt reads the printer configuration from PrinterProvider, sends
 * ReceiptBuilder's fixed sample through TestPrintSenders, and emits testPrintFinished on every
 * path.
 */
#include "ui/printing/PrintReceiptScreen.h"

#include "app/GuardedTask.h"
#include "printing/PrinterProvider.h"
#include "printing/ReceiptBuilder.h"
#include "printing/TestPrintSenders.h"
#include "ui/common/Feedback.h"
#include "ui/common/ScreenAppBar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PrintReceiptScreen::PrintReceiptScreen(PrinterProvider& provider, TestPrintSenders& senders, QWidget* parent)
    : QWidget(parent), provider_(provider), senders_(senders) {
    setObjectName(QStringLiteral("PrintReceiptScreen"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Print Receipt"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont font = title->font();
    font.setPointSize(20);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addStretch();
    button_ = new QPushButton(tr("Print Receipt"), this);
    button_->setObjectName(QStringLiteral("printReceiptButton"));
    button_->setMinimumSize(240, 64);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(button_, &QPushButton::clicked, this,
            [this] { startGuarded(printTestReceipt(), QStringLiteral("test print")); });
}

void PrintReceiptScreen::keyPressEvent(QKeyEvent* event) {
    // The button lets Escape through; a dialog's keys never arrive here.
    if (event->key() == Qt::Key_Escape && ScreenAppBar::goBack(this))
        return;
    QWidget::keyPressEvent(event);
}

QCoro::Task<> PrintReceiptScreen::printTestReceipt() {
    const auto config = provider_.printerConfig();
    // Without a configuration nothing is sent and the button is never disabled, but
    // testPrintFinished is still emitted.
    if (!config) {
        showCustomSnackBar(this, tr("No printer configuration found"));
        emit testPrintFinished();
        co_return;
    }
    button_->setEnabled(false); // one test print at a time
    QString failure;
    try {
        // Building the sample inside the try means a failure while building it is reported like a
        // send failure.
        const QByteArray sample = ReceiptBuilder::buildTestPrint();
        co_await senders_.send(*config, sample);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The button is enabled again whatever the outcome, before any failure message is shown.
    button_->setEnabled(true);
    if (!failure.isEmpty())
        showCustomSnackBar(this, tr("Failed to conenct to printer: ") + failure);
    emit testPrintFinished();
}
