#pragma once

#include "store/AppConfig.h"

#include <memory>

class AppDatabase;
class BackgroundTaskService;
class ConnectivityService;
class Preferences;
class SecretStore;
class CashierPrompts;
class CartProvider;
class UnsentSales;
class PrinterProvider;
class PrinterTransport;
class PaymentPrinting;
class TestPrintSenders;
class SpoolerClient;
class TillSession;

// The holder tree: the one object that owns the shared state of a run and is handed by reference to every
// screen. Nothing else is global: the database is the run's one AppDatabase (made by main and referred to here),
// and the repositories, screens and services get it from here, never from a global.
//
// To add a shared holder (CartProvider, PrinterProvider, a service): add a typed member and an accessor here and
// create it in createSharedHolders(), or give it a setter when another layer makes it (the back-office services).
class AppContext {
public:
    AppContext(AppConfig config, std::unique_ptr<Preferences> preferences, std::unique_ptr<SecretStore> secrets,
               AppDatabase& database);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const AppConfig& config() const { return config_; }
    Preferences& preferences() { return *preferences_; }
    SecretStore& secrets() { return *secrets_; }
    AppDatabase& database() { return database_; }

    // Questions to the cashier (PIN, confirmation). The program installs the dialog-based implementation;
    // tests install one that answers by script.
    CashierPrompts& prompts();
    void setPrompts(std::unique_ptr<CashierPrompts> prompts);

    // The sign-in mode: process-wide, online when the program starts; the sign-in screen's toggle sets it.
    bool onlineMode() const { return onlineMode_; }
    void setOnlineMode(bool online) { onlineMode_ = online; }

    // Creates the shared change-notifying holders once, after the database is open (start-up step 12).
    void createSharedHolders();

    // The shared holders; valid after createSharedHolders().
    CartProvider& cart();
    // The count of sales and refunds waiting for upload (there from the start): recounted after each one the shared
    // cart stores and, once the program follows its uploads, after every upload tick.
    UnsentSales& unsentSales();
    PrinterProvider& printerProvider();
    // Prints receipts and order tickets for payments and refunds (the ReceiptPrinter of the selling core).
    PaymentPrinting& paymentPrinting();
    TestPrintSenders& testPrintSenders();
    // The platform's print spooler, shared by receipt printing and the printer settings.
    SpoolerClient& spooler();
    // The signed-in user's till session of today (opening cash, withdrawals, closing), for the till dialogs.
    TillSession tillSession();

    // The back-office services the program runs (app/BackofficeLink: startBackofficeServices): the connectivity
    // watcher and the periodic upload. Null in a run without them (most tests); the context keeps them to the end.
    ConnectivityService* connectivity() const { return connectivity_.get(); }
    void setConnectivity(std::unique_ptr<ConnectivityService> connectivity);
    BackgroundTaskService* uploads() const { return uploads_.get(); }
    void setUploads(std::unique_ptr<BackgroundTaskService> uploads);

private:
    AppConfig config_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<SecretStore> secrets_;
    AppDatabase& database_;
    std::unique_ptr<CashierPrompts> prompts_;
    bool onlineMode_ = true;
    bool holdersCreated_ = false;
    std::unique_ptr<CartProvider> cart_;
    std::unique_ptr<UnsentSales> unsentSales_;
    std::unique_ptr<PrinterProvider> printerProvider_;
    std::unique_ptr<SpoolerClient> spooler_;
    std::unique_ptr<PrinterTransport> printerTransport_;
    std::unique_ptr<PaymentPrinting> paymentPrinting_;
    std::unique_ptr<TestPrintSenders> testPrintSenders_;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<BackgroundTaskService> uploads_;
};
