#include "backoffice/CatalogueDownload.h"

#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "common/InputLimits.h"
#include "common/Log.h"
#include "models/CategoryModel.h"
#include "models/DiscountMatrixModel.h"
#include "models/MappingError.h"
#include "models/ProductModel.h"
#include "models/SalesCategoryModel.h"
#include "models/UserModel.h"
#include "store/CatalogueStaging.h"
#include "store/CategoryRepository.h"
#include "store/DatabaseError.h"
#include "store/PasswordHash.h"
#include "store/Preferences.h"
#include "store/SalesCategoryRepository.h"
#include "store/SettingsRepository.h"
#include "store/UserRepository.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <functional>
#include <optional>

using nlohmann::ordered_json;

namespace {

constexpr int pageSize = 100;
// A page that comes back without data is asked for again, but not for ever.
constexpr int maxEmptyAttempts = 3;

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(CatalogueDownload)
};

DownloadError notStored(const QString& cause) {
    return DownloadError(
        Texts::tr("The catalogue could not be stored: %1. The catalogue on the till is unchanged.").arg(cause));
}

// The first page's tables, read and checked before anything is written.
struct FirstPage {
    ordered_json data;
    QList<CategoryModel> categories;
    bool hasCategories = false;
    QList<UserModel> users;
    bool hasUsers = false;
    QList<SalesCategoryModel> salesCategories;
    bool hasSalesCategories = false;
};

// A list member that, when present and not empty, replaces its table; null counts as absent.
const ordered_json* presentList(const ordered_json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return nullptr;
    if (!it->is_array())
        throw MappingError(QString::fromLatin1(key), QStringLiteral("must be a list"));
    return it->empty() ? nullptr : &*it;
}

FirstPage readFirstPage(const ordered_json& data) {
    FirstPage page;
    page.data = data;
    if (const ordered_json* list = presentList(data, "Category")) {
        page.hasCategories = true;
        for (const ordered_json& item : *list) {
            if (!item.is_object())
                throw MappingError(QStringLiteral("Category"), QStringLiteral("element is not an object"));
            page.categories.append(CategoryModel::fromJson(item));
        }
    }
    if (const ordered_json* list = presentList(data, "users")) {
        page.hasUsers = true;
        for (const ordered_json& item : *list) {
            if (!item.is_object())
                throw MappingError(QStringLiteral("users"), QStringLiteral("element is not an object"));
            page.users.append(UserModel::fromJson(item));
        }
    }
    if (const ordered_json* list = presentList(data, "salescategory")) {
        page.hasSalesCategories = true;
        if (!list->front().is_object())
            throw MappingError(QStringLiteral("salescategory"), QStringLiteral("first element is not an object"));
        page.salesCategories = SalesCategoryModel::fromJsonList(*list);
    }
    return page;
}

// A Settings value as the reply holds it: texts and numbers as they are, absent or null as NULL.
QVariant settingValue(const ordered_json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return QVariant();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QVariant::fromValue<qint64>(it->get<qint64>());
    if (it->is_number())
        return it->get<double>();
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(it->dump());
}

Row settingRow(const char* name, const char* type, const QVariant& value) {
    return Row{{QStringLiteral("name"), QString::fromLatin1(name)},
               {QStringLiteral("type"), QString::fromLatin1(type)},
               {QStringLiteral("value"), value}};
}

void writeFirstPage(AppDatabase& db, const FirstPage& page, const QString& offlinePassword) {
    const ordered_json& d = page.data;
    SettingsRepository settings(db);
    settings.deleteAllSettings();
    struct Entry {
        const char* name;
        const char* type;
        const char* key;
    };
    static const Entry entries[] = {
        {"Company_name", "company", "companyname"},
        {"address1", "address", "address1"},
        {"address2", "address", "address2"},
        {"email", "email", "email"},
        {"phone", "phone", "phone"},
        {"Companyno", "companyno", "companyno"},
        {"Taxno", "taxno", "taxno"},
        {"returnpolicy", "returnpolicy", "returnpolicy"},
        {"facebook", "facebook", "facebook"},
        {"instagram", "instagram", "instagram"},
        {"defaultcurrency", "defaultcurrency", "defaultcurrency"},
        {"allowOversell", "allowOversell", "restrictOversell"},
        {"homedelivery", "homedelivery", "homedelivery"},
    };
    for (const Entry& e : entries)
        settings.addSetting(settingRow(e.name, e.type, settingValue(d, e.key)));
    // Only the salted hash of the offline password is kept; without a configured password offline sign-in is off.
    settings.addSetting(settingRow(SettingNames::PassWord, "Offline",
                                   offlinePassword.isEmpty() ? QVariant() : QVariant(hashSecret(offlinePassword))));

    if (page.hasCategories) {
        CategoryRepository categories(db);
        categories.deleteAll();
        CategoryModel all;
        all.Category_code = QStringLiteral("all");
        all.Category_name = QStringLiteral("Popu;ar");
        all.Category_color = QStringLiteral("3e4451");
        all.Category_TEXT_color = QStringLiteral("ffffff");
        categories.addCategory(all.toMap());
        for (const CategoryModel& category : page.categories)
            categories.addCategory(category.toMap());
    }
    if (page.hasUsers) {
        UserRepository users(db);
        users.deleteAllUser();
        users.addUsers(page.users);
    }
    if (page.hasSalesCategories) {
        SalesCategoryRepository salesCategories(db);
        salesCategories.deleteAll();
        for (const SalesCategoryModel& category : page.salesCategories)
            salesCategories.addCategory(category.toMap());
    }
}

int productCount(const ordered_json& data) {
    const ordered_json& n = data["numberofproducts"];
    if (n.is_number_integer() && n.get<qint64>() >= 0 && n.get<qint64>() <= std::numeric_limits<int>::max())
        return static_cast<int>(n.get<qint64>());
    throw MappingError(QStringLiteral("numberofproducts"), QStringLiteral("must be a whole number"));
}

// The catalogue's pages asked for and not read yet, in the order of their offsets. Up to pagesOnTheWay are asked
// for at a time, so that the back office prepares and sends the next pages while the till reads and stores the
// current one. Each is asked for by its offset, assuming full pages before it; a page that comes back short (or
// empty) makes the pages after it wrong, and they are dropped and asked for again.
class PagesOnTheWay {
public:
    using Reply = std::optional<ordered_json>;
    explicit PagesOnTheWay(std::function<QCoro::Task<Reply>(int)> ask) : ask_(std::move(ask)) {}
    PagesOnTheWay(const PagesOnTheWay&) = delete;
    PagesOnTheWay& operator=(const PagesOnTheWay&) = delete;

    // Whether the first page on its way starts at offset, or none is on its way.
    bool startsAt(int offset) const { return pages_.empty() || pages_.front().offset == offset; }
    // Asks for the pages from offset on (after those already on their way) up to the limit, none at or past the
    // end when it is known; while it is not, only one page at a time.
    void askAhead(int offset, std::optional<int> end) {
        int next = pages_.empty() ? offset : pages_.back().offset + pageSize;
        while (pages_.size() < pagesOnTheWay && (end ? next < *end : pages_.empty())) {
            pages_.push_back({next, ask_(next)});
            next += pageSize;
        }
    }
    // askAhead(), and the page at offset in any case (the one the download needs next).
    void askFrom(int offset, std::optional<int> end) {
        askAhead(offset, end);
        if (pages_.empty())
            pages_.push_back({offset, ask_(offset)});
    }
    // Qt starts a request from the event loop: one turn of it sends what was just asked for.
    static QCoro::Task<void> sendAsked() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }
    // The first page's reply, to be awaited at once.
    QCoro::Task<Reply> takeFirst() {
        Page first = std::move(pages_.front());
        pages_.pop_front();
        co_return co_await std::move(first.reply);
    }
    // Waits for every page on its way and forgets it. Called before leaving the download, since each request
    // uses the download's client.
    QCoro::Task<void> drop() {
        while (!pages_.empty()) {
            Page page = std::move(pages_.front());
            pages_.pop_front();
            co_await std::move(page.reply);
        }
    }

private:
    static constexpr size_t pagesOnTheWay = 2;
    struct Page {
        int offset;
        QCoro::Task<Reply> reply;
    };
    std::function<QCoro::Task<Reply>(int)> ask_;
    std::deque<Page> pages_;
};

} // namespace

QString catalogueProgressText(double percent) {
    return Texts::tr("Fetching products %1%").arg(QString::number(percent, 'f', 1));
}

QCoro::Task<CatalogueSummary> downloadCatalogue(BackofficeContext& context, DownloadProgress& progress) {
    const AccountKeys keys = co_await readAccountKeys(context);
    ProgressScope scope(progress, catalogueProgressText(0));
    CatalogueSummary summary;
    // Each page goes into the staged catalogue as it arrives; the catalogue in use changes only at the end.
    std::optional<CatalogueStaging> staging;
    try {
        staging.emplace(context.database);
    } catch (const DatabaseError& e) {
        throw notStored(plainWriteFailure(e.text()));
    }
    QList<ProductModel> products;
    QList<DiscountMatrixModel> tiers;
    std::optional<FirstPage> firstPage;
    std::optional<int> total; // from the first page that says it
    int received = 0;
    int emptyAttempts = 0;
    QString refusal; // the server's message on a page that came without data
    // One client for the whole download: its connections are reused from page to page.
    ProductsAPI api(endpoints::posApi(context.config.posUrl),
                    CustomHttpClient::createCustomHttpClient(context.config.caFile));
    PagesOnTheWay pages([&](int offset) {
        summary.offsets.append(offset);
        return api.fetchallProducts(ordered_json{{"command", "listitemsbylimit"},
                                                 {"api", keys.api},
                                                 {"username", keys.username},
                                                 {"limit", pageSize},
                                                 {"offset", offset}});
    });

    do {
        const int offset = received;
        if (!pages.startsAt(offset))
            co_await pages.drop();
        pages.askFrom(offset, total);
        const std::optional<ordered_json> reply = co_await pages.takeFirst();
        // Nothing may leave this frame while pages are on their way (their requests use api): a failure is held
        // until they have come back.
        std::exception_ptr failure;
        bool askAgain = false;
        int itemsOnPage = 0;
        try {
            if (!reply)
                throw DownloadError(Texts::tr("The catalogue could not be fetched: ") + api.lastFailure());
            if (!reply->is_object())
                throw DownloadError(Texts::tr("The catalogue could not be fetched: the reply is not a JSON object"));
            const auto data = reply->find("data");
            const bool hasData = data != reply->end() && !data->is_null();
            const ordered_json* items = nullptr;
            if (!hasData) {
                const auto message = reply->find("message");
                if (message != reply->end() && message->is_string())
                    refusal = inputlimits::excerpt(QString::fromStdString(message->get<std::string>()));
            } else {
                if (!data->is_object())
                    throw DownloadError(Texts::tr("The catalogue could not be fetched: data is not an object"));
                // A page without a product count cannot tell how far the catalogue goes; writing what came so far
                // would replace the shop's catalogue with a part of it.
                if (!data->contains("numberofproducts"))
                    throw DownloadError(
                        Texts::tr("The catalogue could not be fetched: the reply has no number of products"));
                total = productCount(*data);
                const auto list = data->find("items");
                if (list != data->end() && !list->is_null()) {
                    if (!list->is_array())
                        throw MappingError(QStringLiteral("items"), QStringLiteral("must be a list"));
                    items = &*list;
                }
            }
            itemsOnPage = items ? static_cast<int>(items->size()) : 0;

            if (itemsOnPage == 0 && (received < total.value_or(0) || !hasData)) {
                if (++emptyAttempts >= maxEmptyAttempts)
                    throw DownloadError(Texts::tr("The catalogue download stopped: the back office sent no products "
                                                  "at offset %1 after %2 attempts%3")
                                            .arg(offset)
                                            .arg(maxEmptyAttempts)
                                            .arg(refusal.isEmpty() ? QString() : QStringLiteral(" (") + refusal + ')'));
                askAgain = true;
            } else {
                emptyAttempts = 0;
                // The next pages go out before this one is read and stored.
                if (pages.startsAt(received + itemsOnPage)) {
                    pages.askAhead(received + itemsOnPage, total);
                    co_await pages.sendAsked();
                }
                products.clear();
                tiers.clear();
                const QDateTime readAt = QDateTime::currentDateTime();
                if (items) {
                    for (const ordered_json& item : *items) {
                        if (!item.is_object())
                            throw MappingError(QStringLiteral("items"), QStringLiteral("element is not an object"));
                        ProductModel product = ProductModel::fromJson(item, readAt);
                        const auto matrix = item.find("discountMatrix");
                        if (matrix != item.end() && matrix->is_array()) {
                            for (const ordered_json& tier : *matrix) {
                                if (!tier.is_object())
                                    throw MappingError(QStringLiteral("discountMatrix"),
                                                       QStringLiteral("element is not an object"));
                                tiers.append(DiscountMatrixModel::fromJson(tier, product.p_code));
                            }
                        }
                        products.append(std::move(product));
                    }
                }
                if (!firstPage)
                    firstPage = readFirstPage(*data);
                staging->add(products, tiers);
            }
        } catch (const MappingError& e) {
            failure = std::make_exception_ptr(
                DownloadError(Texts::tr("The catalogue could not be read: ") + QString::fromUtf8(e.what())));
        } catch (const DatabaseError& e) {
            failure = std::make_exception_ptr(notStored(plainWriteFailure(e.text())));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await pages.drop();
            std::rethrow_exception(failure);
        }
        if (askAgain)
            continue;
        received += itemsOnPage;
        const double percent = *total > 0 ? std::ceil(received * 100.0 / *total) : 100.0;
        progress.setText(catalogueProgressText(percent));
    } while (received < total.value_or(0) || !firstPage);
    co_await pages.drop(); // none are left after the last page; this only makes sure

    try {
        BaseRepository(context.database, QStringLiteral("Products")).transaction([&] {
            writeFirstPage(context.database, *firstPage, context.config.offlinePassword);
            staging->replaceCatalogue();
        });
    } catch (const std::exception& e) {
        throw notStored(plainWriteFailure(QString::fromUtf8(e.what())));
    }
    copyCompanyDetailsToPreferences(context.database, context.preferences);
    summary.products = staging->products();
    summary.tiers = staging->tiers();
    diagnostic(QStringLiteral("Catalogue downloaded: %1 products, %2 tiers").arg(summary.products).arg(summary.tiers));
    co_return summary;
}
