// A back-office reply, as its body arrives, through the record mappings the downloads and the sign-in use: the
// catalogue page (products with their discount tiers, categories, users, sales categories), the customer list,
// the contact list, the location list and the sign-in reply. A malformed member must end in a MappingError (the
// sign-in: a runtime_error naming the member), never in another exception, a crash or a number that is not finite.
#include "FuzzSupport.h"

#include "backoffice/SignInReply.h"
#include "models/CategoryModel.h"
#include "models/CustomerContactModel.h"
#include "models/CustomerModel.h"
#include "models/DiscountMatrixModel.h"
#include "models/LocationModel.h"
#include "models/MappingError.h"
#include "models/ProductModel.h"
#include "models/SalesCategoryModel.h"
#include "models/UserModel.h"

#include <cmath>

using nlohmann::ordered_json;

namespace {

const ordered_json* member(const ordered_json& obj, const char* key) {
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// Each element of a list member that is an object, the way the downloads walk their lists.
template <class F> void eachObject(const ordered_json* list, F&& f) {
    if (!list || !list->is_array())
        return;
    for (const ordered_json& item : *list)
        if (item.is_object())
            f(item);
}

// The directory downloads insist on these members being texts before mapping.
bool hasTexts(const ordered_json& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const ordered_json* v = member(item, key);
        if (!v || !v->is_string())
            return false;
    }
    return true;
}

void checkRow(const Row& row) {
    for (const auto& [name, value] : row) {
        if (value.typeId() == QMetaType::Double)
            FUZZ_CHECK(std::isfinite(value.toDouble()), name);
    }
}

template <class F> void mapping(F&& f) {
    try {
        f();
    } catch (const MappingError& e) {
        FUZZ_CHECK(!e.field().isEmpty(), QString::fromUtf8(e.what()));
    }
}

void cataloguePage(const ordered_json& data) {
    eachObject(member(data, "items"), [](const ordered_json& item) {
        mapping([&] {
            const ProductModel product = ProductModel::fromJson(item);
            checkRow(product.toMap());
            eachObject(member(item, "discountMatrix"), [&](const ordered_json& tier) {
                mapping([&] { checkRow(DiscountMatrixModel::fromJson(tier, product.p_code).toMap()); });
            });
        });
    });
    eachObject(member(data, "Category"),
               [](const ordered_json& item) { mapping([&] { checkRow(CategoryModel::fromJson(item).toMap()); }); });
    eachObject(member(data, "users"),
               [](const ordered_json& item) { mapping([&] { checkRow(UserModel::fromJson(item).toMap()); }); });
    if (const ordered_json* list = member(data, "salescategory"))
        mapping([&] {
            for (const SalesCategoryModel& category : SalesCategoryModel::fromJsonList(*list))
                checkRow(category.toMap());
        });
}

void directories(const ordered_json& data) {
    eachObject(member(data, "data"), [](const ordered_json& item) {
        if (!hasTexts(item, {"customerCode", "customerName"}))
            return;
        mapping([&] {
            const CustomerModel customer = CustomerModel::fromJson(item);
            checkRow(customer.toMap());
            (void)customer.toJson().dump();
        });
    });
    eachObject(member(data, "contactList"), [](const ordered_json& item) {
        if (!hasTexts(item, {"customerCode", "contactName"}))
            return;
        mapping([&] {
            const CustomerContactModel contact = CustomerContactModel::fromJson(item);
            checkRow(contact.toMap());
            (void)contact.toJson().dump();
        });
    });
    eachObject(member(data, "locationlist"), [](const ordered_json& item) {
        if (!hasTexts(item, {"locatCode", "locatName"}))
            return;
        mapping([&] {
            const LocationModel location = LocationModel::fromJson(item);
            checkRow(location.toMap());
            (void)location.toJson().dump();
        });
    });
}

void signInReply(const ordered_json& reply) {
    const bool approved = signin::isApproved(reply);
    FUZZ_CHECK(!(approved && signin::isRefused(reply)), QString::fromStdString(reply.dump()));
    try {
        const signin::Account account = signin::readAccount(reply);
        FUZZ_CHECK(!account.api.isNull() && !account.username.isNull(), QString::fromStdString(reply.dump()));
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(QString::fromUtf8(e.what()).contains(QLatin1String("is not a text")), QString::fromUtf8(e.what()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ordered_json reply = ordered_json::parse(data, data + size, nullptr, false);
    if (reply.is_discarded())
        return 0;
    signInReply(reply);
    if (const ordered_json* body = member(reply, "data")) {
        cataloguePage(*body);
        directories(*body);
    }
    return 0;
}
