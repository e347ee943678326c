#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>

// The service registry filled by setupLocator: one entry per service type, either a single instance
// registered up front or one created on first request. Lives in AppContext; there is no global locator.
class ServiceRegistry {
public:
    class NotRegistered : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };

    template <class T> void registerSingleton(std::shared_ptr<T> instance) {
        entries_[std::type_index(typeid(T))] = Entry{std::move(instance), {}};
    }

    // The factory runs once, on the first get<T>(); later requests get the same instance.
    template <class T> void registerLazySingleton(std::function<std::shared_ptr<T>()> factory) {
        entries_[std::type_index(typeid(T))] =
            Entry{{}, [f = std::move(factory)] { return std::shared_ptr<void>(f()); }};
    }

    template <class T> bool isRegistered() const { return entries_.count(std::type_index(typeid(T))) != 0; }

    // Throws NotRegistered when T has no entry: a missing registration is a programming error to surface early.
    template <class T> std::shared_ptr<T> get() {
        auto it = entries_.find(std::type_index(typeid(T)));
        if (it == entries_.end())
            throw NotRegistered(std::string("service not registered: ") + typeid(T).name());
        Entry& entry = it->second;
        if (!entry.instance && entry.factory)
            entry.instance = entry.factory();
        return std::static_pointer_cast<T>(entry.instance);
    }

private:
    struct Entry {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
    };
    std::map<std::type_index, Entry> entries_;
};
