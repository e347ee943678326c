#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class PrinterProvider;
class TestPrintSenders;
class QPushButton;

// The test print (route "/print-receipt"): prints a fixed sample on the printer saved last in this run, to check
// that it is reachable. It reads only PrinterProvider, never the preferences, so the paper width does not apply.
// Escape goes back to the screen it was opened from.
class PrintReceiptScreen : public QWidget {
    Q_OBJECT
public:
    PrintReceiptScreen(PrinterProvider& provider, TestPrintSenders& senders, QWidget* parent = nullptr);

    // What the button does; tests await it.
    QCoro::Task<> printTestReceipt();

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // After every press, whatever the outcome.
    void testPrintFinished();

private:
    PrinterProvider& provider_;
    TestPrintSenders& senders_;
    QPushButton* button_;
};
