#pragma once

#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include "app/AppContext.h"
#include "app/CashierPrompts.h"
#include "models/CustomerModel.h"
#include "models/DiscountMatrixModel.h"
#include "models/InvoiceModel.h"
#include "models/ProductModel.h"
#include "selling/CartProvider.h"
#include "store/AppDatabase.h"
#include "store/CustomerRepository.h"
#include "store/InvoiceRepository.h"
#include "store/Preferences.h"
#include "store/ProductsRepository.h"
#include "store/SecretStore.h"
#include "support/TestDatabase.h"
#include "ui/common/Theme.h"
#include "ui/sales/ProductGridModel.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace salestest {

// Answers the PIN question from a script (then with fallback) and counts the questions.
class ScriptedPrompts : public CashierPrompts {
public:
    QList<bool> pinAnswers;
    bool fallback = false;
    int pinAsked = 0;

    QCoro::Task<bool> authenticate(QWidget*) override {
        ++pinAsked;
        co_return pinAnswers.isEmpty() ? fallback : pinAnswers.takeFirst();
    }
    QCoro::Task<bool> confirm(QWidget*, const QString&, const QString&) override { co_return true; }
};

// A till on a real database and preference file in a fresh data folder, with its cart and scripted prompts.
struct SalesEnv {
    testsupport::ScopedDataDir data;
    std::unique_ptr<AppContext> ctx;
    ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<CartProvider> cart;

    explicit SalesEnv(AppConfig config = {}) {
        testDatabase().openAt(data.file(QStringLiteral("app_database.db")));
        ctx = std::make_unique<AppContext>(std::move(config),
                                           std::make_unique<Preferences>(data.file(QStringLiteral("preferences.ini"))),
                                           std::make_unique<InMemorySecretStore>(), testDatabase());
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        ctx->setPrompts(std::move(scripted));
        ctx->preferences().setString(QString::fromLatin1(PrefKeys::username), QStringLiteral("alice"));
        cart = std::make_unique<CartProvider>(ctx->preferences(), ctx->database());
    }
    ~SalesEnv() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                w->hide();
        cart.reset();
        ctx.reset();
        testDatabase().close();
    }
};

inline ProductModel product(const QString& code, const QString& name, double price, double tax = 0, double stock = 10,
                            const QString& barcode = {}, const QString& options = {}) {
    ProductModel p;
    p.p_code = code;
    p.p_barcode = barcode.isEmpty() ? QStringLiteral("B") + code : barcode;
    p.p_name = name;
    p.p_price = price;
    p.p_Taxamount = tax;
    p.p_Quantity = stock;
    p.p_Category = QStringLiteral("GEN");
    p.p_category_color = QStringLiteral("2a9d8f");
    p.p_category_TEXT_color = QStringLiteral("ffffff");
    p.p_salesoptionName = options;
    return p;
}

inline QList<ProductTile> tiles(const QList<ProductModel>& products) {
    QList<ProductTile> out;
    for (const ProductModel& p : products)
        out << ProductGridModel::tileOf(p);
    return out;
}

// A stored cash sale still waiting for its upload.
inline void addUnsentSale() {
    InvoiceModel invoice;
    invoice.transactionNumber = QStringLiteral("20250307090503");
    invoice.transactionDateTime = QStringLiteral("2025-03-07T09:05:03.000");
    invoice.invoiceData = QStringLiteral("{}");
    invoice.type = QStringLiteral("CASH");
    InvoiceRepository(testDatabase()).addInvoice(invoice);
}

inline void addProducts(const QList<ProductModel>& products) {
    ProductsRepository(testDatabase()).addBatch(products);
}

inline void addCustomer(const QString& code, const QString& name, bool synced, const QString& phone = {},
                        const QString& email = {}) {
    CustomerModel c;
    c.Cust_code = code;
    c.Cust_name = name;
    c.isSynced = synced;
    if (!phone.isEmpty())
        c.Cust_phone = phone;
    if (!email.isEmpty())
        c.Cust_email = email;
    CustomerRepository(testDatabase()).addCustomer(c.toMap());
}

// The sample catalogue the back-office simulator serves (tests/fixtures/backoffice-sim/catalogue.json), as the till
// reads it: the products and their quantity price tiers. Empty, and the test failed, when it cannot be read.
struct SampleCatalogue {
    QList<ProductModel> products;
    QList<DiscountMatrixModel> tiers;
};

inline SampleCatalogue sampleCatalogue() {
    SampleCatalogue catalogue;
    QFile file(testsupport::fixturePath(QStringLiteral("backoffice-sim/catalogue.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return catalogue;
    }
    const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString());
    for (const auto& item : json["products"]) {
        catalogue.products << ProductModel::fromJson(item);
        if (item.contains("discountMatrix") && item["discountMatrix"].is_array())
            for (const auto& tier : item["discountMatrix"])
                catalogue.tiers << DiscountMatrixModel::fromJson(tier, catalogue.products.last().p_code);
    }
    return catalogue;
}

// The documentation's pictures show the program as the cashier sees it, in its dark theme: applies the theme when
// pictures are wanted (QUILLMART_SCREENSHOT_DIR names a folder) and says whether they are. A screen's own checks hold
// in either theme.
inline bool themeForScreenshots() {
    if (testsupport::screenshotDir().isEmpty())
        return false;
    applyDarkTheme(*qApp);
    return true;
}

// The visible top-level widget of type T with that object name, or nullptr.
template <typename T = QWidget> T* visibleTopLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == objectName)
            if (auto* t = qobject_cast<T*>(w))
                return t;
    return nullptr;
}

} // namespace salestest
