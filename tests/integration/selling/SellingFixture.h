/*
 * Test base that opens the test database and a preference file inside dataDir, stores the username
 * "alice", and builds a CartProvider over both whose clock is the fixture's now field. TearDown
 * undoes setup in reverse, closing the database last. Static helpers build products, discount
 * tiers and customers, and store them through the repositories on that same database.
 */
#pragma once

#include "models/CustomerModel.h"
#include "models/DiscountMatrixModel.h"
#include "models/ProductModel.h"
#include "selling/CartProvider.h"
#include "store/AppDatabase.h"
#include "store/DiscountMatrixRepository.h"
#include "store/Preferences.h"
#include "store/ProductsRepository.h"
#include "support/AwaitTask.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

using testsupport::awaitTask;

// A real database file and preference file in a fresh folder, a cart on them and a fixed clock.
class SellingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testDatabase().openAt(dataDir.file(QStringLiteral("app_database.db")));
        prefs = std::make_unique<Preferences>(dataDir.file(QStringLiteral("preferences.ini")));
        prefs->setString(PrefKeys::username, QStringLiteral("alice"));
        cart = std::make_unique<CartProvider>(*prefs, testDatabase());
        // The lambda reads now on every call, so a test can move the cart's clock by assigning to
        // now between cart actions.
        cart->setClock([this] { return now; });
    }
    void TearDown() override {
        // The cart was built from *prefs and the database, so it goes first, and the database
        // closes only after both are gone.
        cart.reset();
        prefs.reset();
        testDatabase().close();
    }

    static ProductModel product(const QString& code, double price, double tax = 0, const QString& barcode = {}) {
        ProductModel p;
        p.p_code = code;
        p.p_name = QStringLiteral("Product ") + code;
        // An empty barcode falls back to the code: product("P1", 2.5) gets barcode "P1".
        p.p_barcode = barcode.isEmpty() ? code : barcode;
        p.p_price = price;
        p.p_Taxamount = tax;
        p.p_Quantity = 99; // a catalogue stock quantity, overwritten by the cart
        return p;
    }
    static void storeProducts(const QList<ProductModel>& products) {
        ProductsRepository(testDatabase()).addBatch(products);
    }
    static void storeTiers(const QString& code, const QList<QPair<double, double>>& breaksAndRates) {
        QList<DiscountMatrixModel> tiers;
        for (const auto& [quantityBreak, rate] : breaksAndRates)
            tiers.append(DiscountMatrixModel{code, QStringLiteral("qty"), quantityBreak, rate});
        DiscountMatrixRepository(testDatabase()).addBatch(tiers);
    }
    static CustomerModel customer(const QString& code) {
        CustomerModel c;
        c.Cust_code = code;
        c.Cust_name = QStringLiteral("Customer ") + code;
        return c;
    }

    testsupport::ScopedDataDir dataDir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<CartProvider> cart;
    QDateTime now{QDate(2025, 3, 7), QTime(9, 5, 3, 412)};
};
