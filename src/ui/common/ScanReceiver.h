#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class BarcodeListener;
class QWidget;

// The one rule for barcode scans in the program. A screen that takes scans (the sales screen, the refund page)
// creates one receiver for itself and handles the codes it is given:
//
//     new ScanReceiver(this, [this](const QString& code) { onCodeScanned(code); });
//
// and nothing else: no event filter, no focus tricks. The receiver is a child of the screen and ends with it.
//
// While at least one receiver exists, the application's single BarcodeListener watches every key press (see
// BarcodeListener.h): a scanner burst never types into a field and never presses a button, in any window or
// dialog; a person's typing reaches its field as before. Each complete scan then goes:
//   - while a modal dialog is open (cash or card checkout, PIN, till amount, customer picker, any question):
//     nowhere. It is refused, and the dialog shows the message bar refusedInDialog(code), so the cashier knows to
//     finish or close the dialog and scan again. A scan is never added behind a dialog's back: a payment dialog
//     would otherwise see its sale change under it, or the item would land in the next customer's sale.
//   - otherwise to the newest receiver whose screen is shown;
//   - with no such screen (another screen is on top): refused with the message bar notOnThisScreen(code).
// A scan is never dropped silently.
class ScanReceiver : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& code)>;

    ScanReceiver(QWidget* screen, Handler handler);
    ~ScanReceiver() override;

    // The application's listener while any receiver exists, else nullptr (tests set its clock).
    static BarcodeListener* listener();

    static QString refusedInDialog(const QString& code);
    static QString notOnThisScreen(const QString& code);

private:
    static void route(const QString& code);

    QPointer<QWidget> screen_;
    Handler handler_;
};
