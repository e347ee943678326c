#pragma once

#include "models/ProductTile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class AppDatabase;

// The grid's tiles of getAllProductTiles or findTilesWithFilters read a page at a time, in exactly their order:
// the grid shows a few dozen tiles, and reading (and holding) all 76,000 matches of a one-letter search made each
// keystroke wait for all of them. Each page is its own query that goes on after the last tile read (best sellers
// by their figure, then the catalogue by row), so nothing stays open on the connection between pages.
//
// A filtered pager finds its products through an index wherever it can: a search text through the search index,
// a category or sales category alone through that column's index (see ProductSearch), both together by walking the
// category's row ids and the search's candidates side by side and reading only the rows in both. Only a search that
// gives the index no hold (wildcards only) or a database without the index examines the catalogue row by row.
class ProductTilePager {
public:
    static std::shared_ptr<ProductTilePager> allProducts(AppDatabase& db);
    static std::shared_ptr<ProductTilePager> filtered(AppDatabase& db, const QString& search,
                                                      const QString& salesCategory, const QString& category);

    // Up to count more tiles; fewer only at the end. Throws DatabaseError.
    QList<ProductTile> next(int count);
    bool atEnd() const { return stage_ == Stage::Done; }

    // What a filtered pager that examines every row has read so far, for the next search (internal).
    struct SearchTrail;

private:
    enum class Stage { Sold, Rest, Done };
    // How the rest of the catalogue is read: every row in order, the search index's candidates, the rows in
    // order for a while and then the index (a search of one or two characters), or the ranges of a category
    // index (one per matching value or pair of values, merged in row order), or both of the last two met by row id
    // (a search within a category).
    enum class Source { Rows, SearchIndex, ShortSearch, CategoryIndex, Intersection };
    explicit ProductTilePager(AppDatabase& db) : db_(db) {}

    QList<ProductTile> nextFromIndex(int count);
    QList<ProductTile> nextOfIntersection(int count);
    // The UNION ALL of one statement per category range: SELECT select ... WHERE <the range> AND condition, with
    // after bound for condition's marks in each; appends the arguments to args.
    QString categoryRanges(const QString& select, const QString& condition, const QVariantList& after,
                           QVariantList& args) const;
    // Reads the tiles of sql (the tile columns, then the row id) and notes the last row read.
    QList<ProductTile> readPage(const QString& sql, const QVariantList& args, int count);
    QList<ProductTile> nextOfShortSearch(int count);
    // A search narrowing the one before re-checks that one's matches.
    void noteMatch(qint64 row);
    void noteExamined(qint64 upTo, bool all);

    AppDatabase& db_;
    Stage stage_ = Stage::Rest;
    Source source_ = Source::Rows;
    bool filtered_ = false;
    std::vector<qint64> recheck_;
    size_t nextRecheck_ = 0;
    std::shared_ptr<SearchTrail> trail_;
    QString where_;
    QVariantList args_;
    // The search index's query (or the characters of a short search), or the indexed category columns and their
    // matching values (one list of values per range, matching columns_).
    QString match_;
    QString shortText_;
    QStringList columns_;
    QList<QStringList> values_;
    // Where the last page ended: the last best seller's figure and row, the last row read.
    bool soldStarted_ = false;
    double lastSold_ = 0;
    qint64 lastRow_ = 0;
};
