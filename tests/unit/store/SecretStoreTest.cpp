/*
 * Tests the SecretStore implementations through QCoro tasks driven to completion with waitFor.
 * InMemorySecretStore keeps values per key and treats removing a missing key as success. After
 * failWith it throws SecretStoreError, whose text prefixes the given reason. KeychainSecretStore
 * is pointed at a D-Bus session address that leads nowhere, and its read must fail with the same
 * prefix.
 */
#include "store/SecretStore.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace {
// QCoro::waitFor never returns when the awaited task throws, so the failure is caught inside a coroutine.
QCoro::Task<QString> failureOf(SecretStore& store) {
    try {
        co_await store.write(QStringLiteral("apikey"), QStringLiteral("K-2"));
    } catch (const SecretStoreError& e) {
        co_return e.text();
    }
    co_return QString();
}
} // namespace

// A read of a key never written gives an empty optional, not an empty string.
TEST(InMemorySecretStore, ReadWriteRemoveAndFailure) {
    InMemorySecretStore store;
    EXPECT_FALSE(QCoro::waitFor(store.read(QStringLiteral("apikey"))).has_value());
    QCoro::waitFor(store.write(QStringLiteral("apikey"), QStringLiteral("K-1")));
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("apikey"))), QStringLiteral("K-1"));
    QCoro::waitFor(store.remove(QStringLiteral("apikey")));
    QCoro::waitFor(store.remove(QStringLiteral("apikey"))); // removing nothing is fine
    EXPECT_FALSE(QCoro::waitFor(store.read(QStringLiteral("apikey"))).has_value());

    store.failWith(QStringLiteral("no keyring"));
    EXPECT_EQ(QCoro::waitFor(failureOf(store)), QStringLiteral("Secure storage is not available: no keyring"));
}

namespace {
// done is set whether read succeeds or throws, so the caller's wait ends in both cases and error
// tells which happened.
QCoro::Task<void> readInto(SecretStore& store, std::optional<QString>& error, bool& done) {
    try {
        co_await store.read(QStringLiteral("quillmart-test-key"));
    } catch (const SecretStoreError& e) {
        error = e.text();
    }
    done = true;
}
} // namespace

// With no credential service reachable the keychain store reports it clearly (it never falls back to a file).
TEST(KeychainSecretStore, WithoutAServiceReportsUnavailable) {
    // The bus address is replaced only for the length of the read and restored before the
    // assertions, so a failed assertion does not leave it changed.
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmart-test-bus");
    KeychainSecretStore store(QStringLiteral("QuillmartTest"));
    std::optional<QString> error;
    bool done = false;
    auto task = readInto(store, error, done);
    EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->startsWith(QStringLiteral("Secure storage is not available: "))) << error->toStdString();
}
