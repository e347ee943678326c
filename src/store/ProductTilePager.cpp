#include "store/ProductTilePager.h"

#include "store/ProductQueries.h"
#include "store/ProductSearch.h"
#include "store/SqliteStatement.h"

#include <limits>
#include <sqlite3.h>

using namespace ProductQueries;

std::shared_ptr<ProductTilePager> ProductTilePager::allProducts(AppDatabase& db) {
    std::shared_ptr<ProductTilePager> pager(new ProductTilePager(db));
    pager->stage_ = Stage::Sold;
    return pager;
}

namespace {
// What the latest filtered pager has learnt: the matches among the rows it has examined so far. A search that
// narrows it (the same filters, a search text containing the earlier one) can only match among those rows, so it
// re-checks them instead of scanning the catalogue again; a keystroke that matches little or nothing was the
// slowest one. Valid only while the database has not changed since.
} // namespace

struct ProductTilePager::SearchTrail {
    QString search, salesCategory, category;
    std::vector<qint64> matched; // row ids, ascending
    qint64 examinedUpTo = 0;     // every row up to here has been examined
    bool examinedAll = false;    // every row has been examined
    bool tooMany = false;        // more matches than are worth re-checking one by one
    sqlite3* db = nullptr;
    sqlite3_int64 changes = -1;
    qint64 dataVersion = -1;
};

namespace {
using SearchTrail = ProductTilePager::SearchTrail;

// Re-checking a row costs about what scanning 20 costs; past this many the scan is as quick.
constexpr size_t maxRecheckedRows = 3000;

std::shared_ptr<SearchTrail>& latestTrail() {
    static std::shared_ptr<SearchTrail> trail;
    return trail;
}

// What tells whether the catalogue may have changed: this connection's count of changed rows (deletes of a whole
// table included) and the data version, which moves when another connection commits.
void stampNow(AppDatabase& db, SearchTrail& trail) {
    trail.db = SqliteStatement::connection(db);
    trail.changes = trail.db ? sqlite3_total_changes64(trail.db) : -1;
    trail.dataVersion = -1;
    if (trail.db) {
        SqliteStatement version(SqliteStatement::Keep{}, db, QStringLiteral("PRAGMA data_version"), {},
                                QStringLiteral("reading the data version"));
        if (version.next())
            trail.dataVersion = version.integer(0);
    }
}

bool stillCurrent(AppDatabase& db, const SearchTrail& trail) {
    SearchTrail now;
    stampNow(db, now);
    return now.db && now.db == trail.db && now.changes == trail.changes && now.dataVersion == trail.dataVersion;
}
} // namespace

namespace {
// More matching category values than this are read row by row: such a filter keeps much of the catalogue anyway.
constexpr int maxMergedValues = 64;
} // namespace

std::shared_ptr<ProductTilePager> ProductTilePager::filtered(AppDatabase& db, const QString& search,
                                                             const QString& salesCategory, const QString& category) {
    std::shared_ptr<ProductTilePager> pager(new ProductTilePager(db));
    pager->filtered_ = true;
    auto condition = ProductSearch::filterCondition(search, salesCategory, category, &db);
    pager->where_ = std::move(condition.where);
    pager->args_ = std::move(condition.args);

    // The category filters' ranges of their index, when few values match.
    QStringList columns;
    std::optional<QList<QStringList>> values;
    if (!category.isEmpty() && !salesCategory.isEmpty()) {
        columns = QStringList{QStringLiteral("p_Category"), QStringLiteral("p_salescategoryName")};
        values = ProductSearch::matchingPairs(db, category, salesCategory, maxMergedValues);
    } else if (!category.isEmpty() || !salesCategory.isEmpty()) {
        columns =
            QStringList{category.isEmpty() ? QStringLiteral("p_salescategoryName") : QStringLiteral("p_Category")};
        if (auto single = ProductSearch::matchingValues(
                db, columns.first(), category.isEmpty() ? salesCategory : category, maxMergedValues)) {
            values.emplace();
            for (const QString& value : *single)
                values->append(QStringList{value});
        }
    }
    auto fromCategories = [&] {
        pager->source_ = Source::CategoryIndex;
        pager->columns_ = columns;
        pager->values_ = *values;
        if (pager->values_.isEmpty())
            pager->stage_ = Stage::Done;
        return pager;
    };

    if (!search.isEmpty() && ProductSearch::hasIndex(db)) {
        if (auto query = ProductSearch::indexQuery(db, search)) {
            if (values) {
                // Both narrow: the category's rows and the search's candidates are met by row id.
                fromCategories();
                pager->source_ = Source::Intersection;
            } else {
                pager->source_ = query->shortText.isEmpty() ? Source::SearchIndex : Source::ShortSearch;
            }
            pager->match_ = query->expression;
            pager->shortText_ = query->shortText;
            return pager;
        }
    } else if (search.isEmpty() && values) {
        return fromCategories();
    }

    auto trail = std::make_shared<SearchTrail>();
    trail->search = search;
    trail->salesCategory = salesCategory;
    trail->category = category;
    const std::shared_ptr<SearchTrail>& earlier = latestTrail();
    // A text containing the earlier text matches only what the earlier matched (LIKE patterns narrow the same way).
    if (earlier && !earlier->tooMany && earlier->salesCategory == salesCategory && earlier->category == category &&
        search.contains(earlier->search) && stillCurrent(db, *earlier)) {
        pager->recheck_ = earlier->matched;
        pager->lastRow_ = earlier->examinedAll ? std::numeric_limits<qint64>::max() : earlier->examinedUpTo;
    }
    stampNow(db, *trail);
    pager->trail_ = trail;
    latestTrail() = std::move(trail);
    return pager;
}

namespace {
// A short search looks at this many products in order before it turns to the index: one or two common characters
// fill a page within a few hundred products, and the index's look-up of rare ones is cheap.
constexpr qint64 shortSearchRows = 20000;
} // namespace

QList<ProductTile> ProductTilePager::nextOfShortSearch(int count) {
    const QString where = where_.isEmpty() ? QString() : QStringLiteral(" AND ") + where_;
    QVariantList args{lastRow_, lastRow_ + shortSearchRows};
    args << args_ << count;
    const qint64 examinedUpTo = lastRow_ + shortSearchRows;
    QList<ProductTile> tiles =
        readPage(QStringLiteral("SELECT ") + kTileColumns +
                     QStringLiteral(", p.rowid FROM Products p WHERE p.rowid > ? AND p.rowid <= ?") + where +
                     QStringLiteral(" ORDER BY p.rowid LIMIT ?"),
                 args, count);
    if (tiles.size() == count)
        return tiles;
    // Sparse here: the rest comes from the index.
    lastRow_ = examinedUpTo;
    source_ = Source::SearchIndex;
    match_ = ProductSearch::shortMatchExpression(db_, shortText_);
    tiles += nextFromIndex(count - int(tiles.size()));
    return tiles;
}

QString ProductTilePager::categoryRanges(const QString& select, const QString& condition, const QVariantList& after,
                                         QVariantList& args) const {
    // One range of the columns' index per matching value (or pair), each in row order; SQLite merges them.
    QString equal;
    for (const QString& column : columns_)
        equal += QStringLiteral("p.") + column + QStringLiteral(" = ? AND ");
    QStringList arms;
    for (const QStringList& value : values_) {
        arms << QStringLiteral("SELECT ") + select + QStringLiteral(" FROM Products p WHERE ") + equal + condition;
        for (const QString& v : value)
            args << v;
        args << after;
    }
    return arms.join(QStringLiteral(" UNION ALL "));
}

QList<ProductTile> ProductTilePager::readPage(const QString& sql, const QVariantList& args, int count) {
    SqliteStatement rows(db_, sql, args, QStringLiteral("reading product tiles"));
    TileReader reader;
    QList<ProductTile> tiles;
    tiles.reserve(count);
    while (rows.next()) {
        reader.read(rows, tiles.emplace_back());
        lastRow_ = rows.integer(kTileColumnCount);
    }
    return tiles;
}

QList<ProductTile> ProductTilePager::nextFromIndex(int count) {
    const QString where = where_.isEmpty() ? QString() : QStringLiteral(" AND ") + where_;
    QString sql;
    QVariantList args;
    if (source_ == Source::SearchIndex) {
        // The index's candidates in row order (its own order), each tested by the LIKE rule.
        sql = QStringLiteral("SELECT ") + kTileColumns +
              QStringLiteral(", p.rowid FROM ProductSearch CROSS JOIN Products p ON p.rowid = ProductSearch.rowid "
                             "WHERE ProductSearch MATCH ? AND ProductSearch.rowid > ?") +
              where + QStringLiteral(" ORDER BY ProductSearch.rowid LIMIT ?");
        args << match_ << lastRow_ << args_;
    } else {
        QVariantList after{lastRow_};
        after << args_;
        sql = categoryRanges(kTileColumns + QStringLiteral(", p.rowid"), QStringLiteral("p.rowid > ?") + where, after,
                             args) +
              QStringLiteral(" ORDER BY %1 LIMIT ?").arg(kTileColumnCount + 1);
    }
    args << count;
    QList<ProductTile> tiles = readPage(sql, args, count);
    if (tiles.size() < count)
        stage_ = Stage::Done;
    return tiles;
}

namespace {
// A search of one or two characters within a category tests the category's rows directly, this many at a time, for
// as long as at least one in minDirectShare matches: a common character fills a page among them, and the index's
// look-up of such a character's trigrams costs in proportion to all the products holding it (40 ms for a digit at a
// million products, where reading 500 rows of a category costs 4 to 7 ms).
constexpr int directCategoryRows = 500;
constexpr int minDirectShare = 10;
} // namespace

QList<ProductTile> ProductTilePager::nextOfIntersection(int count) {
    QList<ProductTile> tiles;
    const QString where = where_.isEmpty() ? QString() : QStringLiteral(" AND ") + where_;
    while (!shortText_.isEmpty()) {
        // The row id of the category's row directCategoryRows on: the rows up to it are tested directly.
        QVariantList args;
        const QString sql = categoryRanges(QStringLiteral("p.rowid"), QStringLiteral("p.rowid > ?"), {lastRow_}, args) +
                            QStringLiteral(" ORDER BY 1 LIMIT 1 OFFSET ?");
        args << directCategoryRows - 1;
        SqliteStatement last(db_, sql, args, QStringLiteral("reading a category"));
        const qint64 upTo = last.next() ? last.integer(0) : std::numeric_limits<qint64>::max();
        QVariantList after{lastRow_, upTo};
        after << args_;
        QVariantList pageArgs;
        const QString page = categoryRanges(kTileColumns + QStringLiteral(", p.rowid"),
                                            QStringLiteral("p.rowid > ? AND p.rowid <= ?") + where, after, pageArgs) +
                             QStringLiteral(" ORDER BY %1 LIMIT ?").arg(kTileColumnCount + 1);
        pageArgs << count - int(tiles.size());
        const qsizetype found = tiles.size();
        tiles += readPage(page, pageArgs, count - int(tiles.size()));
        if (tiles.size() == count)
            return tiles;
        if (upTo == std::numeric_limits<qint64>::max()) {
            stage_ = Stage::Done;
            return tiles;
        }
        lastRow_ = upTo;
        // Few matches among these rows: the rest comes from the index (a common character would have matched more
        // often, and its look-up in the index is the costly one).
        if ((tiles.size() - found) * minDirectShare < directCategoryRows) {
            match_ = ProductSearch::shortMatchExpression(db_, shortText_);
            shortText_.clear();
        }
    }
    // Both lists of row ids in ascending order, walked together; only a row id in both is read and tested.
    QVariantList categoryArgs;
    SqliteStatement inCategory(
        db_,
        categoryRanges(QStringLiteral("p.rowid"), QStringLiteral("p.rowid > ?"), {lastRow_}, categoryArgs) +
            QStringLiteral(" ORDER BY 1"),
        categoryArgs, QStringLiteral("reading a category"));
    SqliteStatement candidates(
        db_, QStringLiteral("SELECT rowid FROM ProductSearch WHERE ProductSearch MATCH ? AND rowid > ? ORDER BY rowid"),
        {match_, lastRow_}, QStringLiteral("reading the search candidates"));
    QVariantList rowArgs{qint64(0)};
    rowArgs << args_;
    SqliteStatement row(db_,
                        QStringLiteral("SELECT ") + kTileColumns +
                            QStringLiteral(", p.rowid FROM Products p WHERE p.rowid = ?") + where,
                        rowArgs, QStringLiteral("reading product tiles"));
    TileReader reader;
    tiles.reserve(count);
    bool inA = inCategory.next(), inB = candidates.next();
    while (inA && inB && tiles.size() < count) {
        const qint64 a = inCategory.integer(0), b = candidates.integer(0);
        if (a < b) {
            inA = inCategory.next();
        } else if (b < a) {
            inB = candidates.next();
        } else {
            row.restartWith(1, a);
            if (row.next())
                reader.read(row, tiles.emplace_back());
            lastRow_ = a;
            inA = inCategory.next();
            inB = candidates.next();
        }
    }
    if (tiles.size() < count)
        stage_ = Stage::Done;
    return tiles;
}

void ProductTilePager::noteMatch(qint64 row) {
    if (!trail_ || trail_->tooMany)
        return;
    if (trail_->matched.size() >= maxRecheckedRows) {
        trail_->tooMany = true;
        trail_->matched = {};
        return;
    }
    trail_->matched.push_back(row);
}

void ProductTilePager::noteExamined(qint64 upTo, bool all) {
    if (!trail_)
        return;
    trail_->examinedUpTo = upTo;
    trail_->examinedAll = all;
    // Reading changes nothing, but a page read later than the search was made must still describe the same data.
    if (!stillCurrent(db_, *trail_))
        trail_->tooMany = true;
}

QList<ProductTile> ProductTilePager::next(int count) {
    QList<ProductTile> tiles;
    if (count <= 0 || stage_ == Stage::Done)
        return tiles;
    if (source_ == Source::ShortSearch)
        return nextOfShortSearch(count);
    if (source_ == Source::Intersection)
        return nextOfIntersection(count);
    if (source_ != Source::Rows)
        return nextFromIndex(count);
    TileReader reader;
    tiles.reserve(count);
    if (stage_ == Stage::Sold) {
        // Best sellers by figure, equal figures in catalogue order: as getAllProductTiles ranks them.
        QString sql = QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(", p.rowid, ps.total_quantity_sold ") +
                      kBestSellers;
        QVariantList args;
        if (soldStarted_) {
            sql += QStringLiteral(" AND (ps.total_quantity_sold < ? OR (ps.total_quantity_sold = ? AND p.rowid > ?))");
            args << lastSold_ << lastSold_ << lastRow_;
        }
        sql += kBestSellersOrder + QStringLiteral(" LIMIT ?");
        args << count;
        SqliteStatement rows(db_, sql, args, QStringLiteral("reading product tiles"));
        while (rows.next()) {
            reader.read(rows, tiles.emplace_back());
            lastRow_ = rows.integer(7);
            lastSold_ = rows.real(8);
            soldStarted_ = true;
        }
        if (tiles.size() == count)
            return tiles;
        stage_ = Stage::Rest;
        lastRow_ = 0;
    }
    if (stage_ == Stage::Rest && nextRecheck_ < recheck_.size()) {
        // The earlier search's matches, one by one, in catalogue order.
        QString sql =
            QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(", p.rowid FROM Products p WHERE p.rowid = ?");
        if (!where_.isEmpty())
            sql += QStringLiteral(" AND ") + where_;
        QVariantList args{qint64(0)};
        args += args_;
        SqliteStatement rows(db_, sql, args, QStringLiteral("reading product tiles"));
        while (tiles.size() < count && nextRecheck_ < recheck_.size()) {
            const qint64 row = recheck_[nextRecheck_++];
            rows.restartWith(1, row);
            if (rows.next()) {
                reader.read(rows, tiles.emplace_back());
                noteMatch(row);
            }
        }
        if (nextRecheck_ < recheck_.size()) {
            noteExamined(recheck_[nextRecheck_ - 1], false);
            return tiles;
        }
        // Past the earlier search's rows the catalogue was not examined yet (unless it all was).
        recheck_ = {};
        if (lastRow_ == std::numeric_limits<qint64>::max()) {
            noteExamined(lastRow_, true);
            stage_ = Stage::Done;
            return tiles;
        }
        noteExamined(lastRow_, false);
        if (tiles.size() == count)
            return tiles;
    }
    if (stage_ == Stage::Rest) {
        QString sql =
            QStringLiteral("SELECT ") + kTileColumns + QStringLiteral(", p.rowid FROM Products p WHERE p.rowid > ?");
        QVariantList args{lastRow_};
        if (filtered_) {
            if (!where_.isEmpty())
                sql += QStringLiteral(" AND ") + where_;
            args += args_;
        } else {
            sql +=
                QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ProductSales ps WHERE ps.product_code = p.p_code AND ") +
                kIsSold + QStringLiteral(")");
        }
        sql += QStringLiteral(" ORDER BY p.rowid LIMIT ?");
        const int wanted = count - int(tiles.size());
        args << wanted;
        SqliteStatement rows(db_, sql, args, QStringLiteral("reading product tiles"));
        int read = 0;
        while (rows.next()) {
            reader.read(rows, tiles.emplace_back());
            lastRow_ = rows.integer(7);
            noteMatch(lastRow_);
            ++read;
        }
        if (read < wanted)
            stage_ = Stage::Done;
        noteExamined(lastRow_, stage_ == Stage::Done);
    }
    return tiles;
}
