#include "app/AppContext.h"

#include "app/BackofficeLink.h"
#include "app/CashierPrompts.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"

#include <stdexcept>

AppContext::AppContext(AppConfig config, std::unique_ptr<Preferences> preferences, std::unique_ptr<SecretStore> secrets,
                       AppDatabase& database)
    : config_(std::move(config)), preferences_(std::move(preferences)), secrets_(std::move(secrets)),
      database_(database) {}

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
    if (holdersCreated_)
        return;
    holdersCreated_ = true;
    // CartProvider and PrinterProvider are created here, once, in this order.
}

void setupLocator(AppContext& ctx) {
    // AuthenticationAPI (created on first request, with the HTTPS client of CustomHttpClient) and
    // UpdateUnsentTransactionsService (one instance). The screens use the cart of the holder tree, so no second
    // CartProvider is registered.
    registerBackofficeServices(ctx);
}
