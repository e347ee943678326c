#include "store/SecretStore.h"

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
