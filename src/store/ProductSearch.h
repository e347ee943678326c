#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class AppDatabase;

// How the catalogue is searched: the LIKE rule that decides what a search and the two category filters find, and
// the index that finds those products without reading the whole catalogue.
//
// The rule: the search text is contained in p_name or p_desc, the sales category in p_salescategoryName, the
// category in p_Category, each as LIKE '%text%' (ASCII letters in either case, "%" and "_" as wildcards).
//
// The index (ProductSearch) holds the trigrams of every product's name and description, folded as lower() folds
// them, with two end marks so that every one or two characters of the text start a trigram as well. Triggers on
// Products keep it in step with every insert, update and delete, in the statement's own transaction (a batch of
// products is added in one statement instead, see insertInBulk). It only
// proposes candidates: a product it proposes is still tested by the LIKE rule, so results and order stay LIKE's.
namespace ProductSearch {

// The WHERE text and arguments of the LIKE rule for the three texts (each empty text adds no condition). With
// quick, a search without wildcards is first tested by the quick containment function registered on quick's
// connection, which rules out most products faster than LIKE does.
struct Condition {
    QString where;
    QVariantList args;
};
Condition filterCondition(const QString& search, const QString& salesCategory, const QString& category,
                          AppDatabase* quick = nullptr);

// Creates the index, its triggers and the category indexes where they are missing, and fills a new index from
// the products already stored. Part of the schema; a SQLite without FTS5 leaves the index out (searches then
// examine every product) and says so in the diagnostic log.
void createIndex(QSqlDatabase& db);

// Deletes every product, and empties the index at once; to be called inside a transaction, on a database with the
// index. Returns the number of products deleted.
int deleteAllProducts(QSqlDatabase& db);

// Runs insertRows (which inserts products) with the index filled for all the new products at once afterwards, in
// one statement, instead of row by row by the insert trigger: storing a catalogue of 100,000 products took seven
// times as long with the trigger (the index writes its pending terms out at every insert statement). To be called
// inside a transaction, on a database with the index; a failure rolls the whole of it back.
void insertInBulk(QSqlDatabase& db, const std::function<void()>& insertRows);

// Fills the index anew from every stored product, in one statement, and merges it into one piece (a catalogue
// stored whole: its products are in, the index's triggers not yet). To be called inside a transaction, on a
// database with the index.
void fillIndex(QSqlDatabase& db);

// Merges the index into one piece: after a catalogue is stored whole, a search walks one list per trigram instead
// of one per piece written (a search of a long text that almost matches went from 10.6 to 1.1 ms at 1,000,000
// products). Costs about five seconds at 1,000,000 products. On a database with the index.
void compactIndex(QSqlDatabase& db);

// True when the open database has the index.
bool hasIndex(AppDatabase& db);

// How the index finds the candidates of a search text: the index query (an FTS5 MATCH expression) that every
// product the text finds under the LIKE rule matches, built from the text's trigrams; or, for a text whose longest
// piece between wildcards has one or two characters, that piece (see shortMatchExpression). Nothing when the text
// gives the index no hold (only wildcards).
struct IndexQuery {
    QString expression;
    QString shortText;
};
std::optional<IndexQuery> indexQuery(AppDatabase& db, const QString& search);

// The index query for one or two characters: any trigram of the index that starts with them. Looking the
// trigrams up costs in proportion to the products that hold them, so callers first look for such characters
// among the products themselves, where common ones are found at once.
QString shortMatchExpression(AppDatabase& db, const QString& shortText);

// The distinct values of an indexed category column ("p_Category" or "p_salescategoryName") that contain text
// under the LIKE rule, found through the column's index; nothing when more than maxValues match.
std::optional<QStringList> matchingValues(AppDatabase& db, const QString& column, const QString& text, int maxValues);

// The distinct pairs {category, sales category} whose category contains category and whose sales category contains
// salesCategory under the LIKE rule, found through the index on both columns; nothing when more than maxPairs
// match (or finding them would take many more look-ups than that).
std::optional<QList<QStringList>> matchingPairs(AppDatabase& db, const QString& category, const QString& salesCategory,
                                                int maxPairs);

} // namespace ProductSearch
