/*
 * Checks the registry's two ways of holding a service: a lazy entry whose factory runs only on the
 * first get and whose instance every later get shares, and a ready instance that get returns as it
 * is. isRegistered and get also tell a registered type from an unknown one, which throws
 * NotRegistered.
 */
#include "app/ServiceRegistry.h"

#include <gtest/gtest.h>

namespace {
struct Counter {
    int value = 0;
};
struct Other {};
} // namespace

TEST(ServiceRegistry, LazyEntryIsCreatedOnceOnFirstRequest) {
    ServiceRegistry registry;
    int created = 0;
    registry.registerLazySingleton<Counter>([&] {
        ++created;
        return std::make_shared<Counter>();
    });
    EXPECT_EQ(created, 0);
    auto first = registry.get<Counter>();
    auto second = registry.get<Counter>();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(first.get(), second.get());
}

TEST(ServiceRegistry, SingleInstanceIsReturnedAndUnknownTypesThrow) {
    ServiceRegistry registry;
    auto counter = std::make_shared<Counter>();
    registry.registerSingleton(counter);
    EXPECT_EQ(registry.get<Counter>().get(), counter.get());
    EXPECT_TRUE(registry.isRegistered<Counter>());
    EXPECT_FALSE(registry.isRegistered<Other>());
    EXPECT_THROW(registry.get<Other>(), ServiceRegistry::NotRegistered);
}
