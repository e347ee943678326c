/*
 * Builds the holder tree in two stages: the constructor takes ownership of the preferences and
 * secrets, keeps a reference to the caller's database and makes the unsent-sales count at once,
 * while the cart, printer, spooler, payment-printing and test-print holders are made only by
 * createSharedHolders(). Accessors for those later holders go through holder(), which throws
 * std::logic_error while they are still null, and prompts() throws the same way until setPrompts()
 * has run. The back-office services arrive through setters and are only kept here.
 */
#include "app/AppContext.h"

#include "app/CashierPrompts.h"
#include "backoffice/BackgroundTaskService.h"
#include "backoffice/ConnectivityService.h"
#include "backoffice/UnsentSales.h"
#include "printing/PaymentPrinting.h"
#include "printing/PrinterProvider.h"
#include "printing/PrinterTransport.h"
#include "printing/SpoolerClient.h"
#include "printing/TestPrintSenders.h"
#include "selling/CartProvider.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"
#include "till/TillSession.h"

#include <stdexcept>

AppContext::AppContext(AppConfig config, std::unique_ptr<Preferences> preferences, std::unique_ptr<SecretStore> secrets,
                       AppDatabase& database)
    : config_(std::move(config)), preferences_(std::move(preferences)), secrets_(std::move(secrets)),
      database_(database), unsentSales_(std::make_unique<UnsentSales>(database)) {}

// Defined here rather than in the header so that the unique_ptr members, whose types the header
// only forward-declares, are destroyed where those types are complete.
AppContext::~AppContext() = default;

CashierPrompts& AppContext::prompts() {
    if (!prompts_)
        throw std::logic_error("no cashier prompts installed");
    return *prompts_;
}

void AppContext::setPrompts(std::unique_ptr<CashierPrompts> prompts) {
    prompts_ = std::move(prompts);
}

void AppContext::createSharedHolders() {
    // A second call returns at once, so repeated calls neither make a second set of holders nor
    // connect the cart's signals twice.
    if (holdersCreated_)
        return;
    holdersCreated_ = true;
    cart_ = std::make_unique<CartProvider>(*preferences_, database_);
    // Each sale or refund the shared cart stores makes UnsentSales recount, so the waiting count
    // follows the cart.
    QObject::connect(cart_.get(), &CartProvider::saleStored, unsentSales_.get(), &UnsentSales::refresh);
    QObject::connect(cart_.get(), &CartProvider::refundStored, unsentSales_.get(), &UnsentSales::refresh);
    printerProvider_ = std::make_unique<PrinterProvider>(*preferences_);
    spooler_ = SpoolerClient::create();
    // The transport keeps a raw pointer to the spooler, so the spooler must be made first; because
    // spooler_ is declared before printerTransport_, the transport is also destroyed first.
    printerTransport_ = std::make_unique<PrinterTransport>(spooler_.get());
    paymentPrinting_ = std::make_unique<PaymentPrinting>(*preferences_, database_, *printerTransport_);
    testPrintSenders_ = std::make_unique<TestPrintSenders>();
}

namespace {
// Turns a missing holder into a named error, e.g. "shared holder used before
// createSharedHolders(): CartProvider", instead of a null dereference.
template <class T> T& holder(const std::unique_ptr<T>& p, const char* name) {
    if (!p)
        throw std::logic_error(std::string("shared holder used before createSharedHolders(): ") + name);
    return *p;
}
} // namespace

CartProvider& AppContext::cart() {
    return holder(cart_, "CartProvider");
}
UnsentSales& AppContext::unsentSales() {
    // Needs no check: the constructor always makes unsentSales_.
    return *unsentSales_;
}
PrinterProvider& AppContext::printerProvider() {
    return holder(printerProvider_, "PrinterProvider");
}
PaymentPrinting& AppContext::paymentPrinting() {
    return holder(paymentPrinting_, "PaymentPrinting");
}
SpoolerClient& AppContext::spooler() {
    return holder(spooler_, "spooler");
}

TestPrintSenders& AppContext::testPrintSenders() {
    return holder(testPrintSenders_, "TestPrintSenders");
}

void AppContext::setConnectivity(std::unique_ptr<ConnectivityService> connectivity) {
    connectivity_ = std::move(connectivity);
}

void AppContext::setUploads(std::unique_ptr<BackgroundTaskService> uploads) {
    uploads_ = std::move(uploads);
}

// Builds a new TillSession over the preferences and database on each call; the context keeps no
// copy.
TillSession AppContext::tillSession() {
    return TillSession(*preferences_, database_);
}
