#pragma once

#include "printing/PrinterConfig.h"

#include <QObject>
#include <optional>

class Preferences;

// The printer configuration saved last in this run (receipt or order printer), for the test print. Empty at
// start-up; it is not reloaded from the preferences. Listeners hear of every change through changed().
class PrinterProvider : public QObject {
    Q_OBJECT
public:
    explicit PrinterProvider(Preferences& prefs, QObject* parent = nullptr);

    const std::optional<PrinterConfig>& printerConfig() const { return config_; }

    // Keeps config as the current configuration, writes "printerType", "printerName", "printerAddress", then
    // tells the listeners.
    void setPrinterConfig(const PrinterConfig& config);
    // The same with "OrderprinterType", "OrderprinterName", "OrderprinterAddress".
    void setOrderPrinterConfig(const PrinterConfig& config);

signals:
    void changed();

private:
    void store(const PrinterConfig& config, const PrinterKeys& keys);

    Preferences& prefs_;
    std::optional<PrinterConfig> config_;
};
