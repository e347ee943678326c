/*
 * Builds an AppContext for UI tests on the shared test database and a preference file in a fresh
 * temporary folder. It also adds users and the offline password straight through the repositories.
 * The database opens before the context is made and closes only after the context is released.
 */
#pragma once

#include "app/AppContext.h"
#include "store/AppDatabase.h"
#include "store/PasswordHash.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"
#include "store/SettingsRepository.h"
#include "store/UserRepository.h"

#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <memory>

// An AppContext on a real database file and preference file in a fresh temporary data folder.
struct TestContext {
    // Declared first, so the folder is removed last, after the destructor has closed the database
    // file inside it.
    testsupport::ScopedDataDir data;
    std::unique_ptr<AppContext> ctx;

    TestContext() {
        testDatabase().openAt(data.file(QStringLiteral("app_database.db")));
        ctx = std::make_unique<AppContext>(AppConfig{},
                                           std::make_unique<Preferences>(data.file(QStringLiteral("preferences.ini"))),
                                           std::make_unique<InMemorySecretStore>(), testDatabase());
        ctx->createSharedHolders();
    }
    ~TestContext() {
        ctx.reset();
        testDatabase().close();
    }

    void addUser(const QString& username, const QString& pin) {
        UserModel user;
        user.username = username;
        // Stored as the text "0", as the Blocked column holds it.
        user.blocked = QStringLiteral("0");
        user.pin = pin;
        UserRepository(testDatabase()).addUser(user);
    }
    // The till's offline password, as it arrives with the catalogue (the PassWord setting, hashed).
    void setOfflinePassword(const QString& password) {
        // The password is stored only as its hash, under the name PassWord with type Offline.
        SettingsRepository(testDatabase())
            .addSetting(Row{{QStringLiteral("name"), QStringLiteral("PassWord")},
                            {QStringLiteral("type"), QStringLiteral("Offline")},
                            {QStringLiteral("value"), hashSecret(password)}});
    }
};
