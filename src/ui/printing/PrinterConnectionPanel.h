#pragma once

#include "printing/PrinterType.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

// The printer part both settings screens share: the heading, the type list, "Printer Address" with
// "Disconnect" (shown only while an address is set) and the paper widths. It holds the screen state of one
// printer; the screen decides what choosing a type or pressing Disconnect does.
class PrinterConnectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit PrinterConnectionPanel(const QString& heading, QWidget* parent = nullptr);

    static const QStringList& widths(); // "58 mm", "80 mm", "100 mm"

    PrinterType type() const { return type_; }
    QString address() const { return address_; }
    QString width() const;

    // Loaded state: nothing is signalled.
    void load(PrinterType type, const QString& address, const QString& width);
    // A device chosen in a dialog: the address to save, shown in the address field.
    void setAddress(const QString& address);

signals:
    // The cashier chose a type in the list (not on loading).
    void typeChosen(PrinterType type);
    void disconnectRequested();

private:
    void updateDisconnect();

    PrinterType type_ = PrinterType::Network;
    QString address_;
    QComboBox* typeBox_;
    QLineEdit* addressField_;
    QPushButton* disconnect_;
    QButtonGroup* widthGroup_;
};
