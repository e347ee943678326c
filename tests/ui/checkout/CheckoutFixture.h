#pragma once

// What the checkout dialog tests share: a cashier's cart on a real database and preference file, and the window the
// dialogs open over.

#include "selling/CartProvider.h"
#include "store/AppDatabase.h"
#include "store/Preferences.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace checkouttest {

// A test fixture (Base: ::testing::Test or a ::testing::TestWithParam) with alice's empty cart in a fresh data folder
// and a shown 1200x800 window as the dialogs' parent.
template <class Base> class CheckoutFixture : public Base {
protected:
    void SetUp() override {
        testDatabase().openAt(data.file(QStringLiteral("app_database.db")));
        prefs = std::make_unique<Preferences>(data.file(QStringLiteral("preferences.ini")));
        prefs->setString(QStringLiteral("username"), QStringLiteral("alice"));
        cart = std::make_unique<CartProvider>(*prefs, testDatabase());
        parent.resize(1200, 800);
        parent.show();
    }
    void TearDown() override { testDatabase().close(); }

    testsupport::ScopedDataDir data;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<CartProvider> cart;
    QWidget parent;
};

// Runs a checkout, keeping whether it paid in out once it has ended.
inline QCoro::Task<void> keepResult(QCoro::Task<bool> task, std::optional<bool>* out) {
    *out = co_await std::move(task);
}

} // namespace checkouttest
