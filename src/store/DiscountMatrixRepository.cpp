#include "store/DiscountMatrixRepository.h"

#include "store/SqliteStatement.h"
#include "store/TableIndexes.h"

namespace {
// Every item added to the cart looks its tiers up: the statement stays prepared and the code index serves it.
const QString kTiersByCode =
    QStringLiteral("SELECT p_code, discountCategory, quantityBreak, discountRate FROM DiscountMatrix WHERE p_code = ?");
} // namespace

DiscountMatrixRepository::DiscountMatrixRepository(AppDatabase& db)
    : BaseRepository(db, QStringLiteral("DiscountMatrix")) {}

QList<DiscountMatrixModel> DiscountMatrixRepository::getDiscountMatrixByPcode(const QString& code) {
    SqliteStatement rows(SqliteStatement::Keep{}, appDatabase(), kTiersByCode, {code},
                         QStringLiteral("looking up discount tiers"));
    static const QString columns[] = {QStringLiteral("p_code"), QStringLiteral("discountCategory"),
                                      QStringLiteral("quantityBreak"), QStringLiteral("discountRate")};
    QList<DiscountMatrixModel> out;
    while (rows.next()) {
        // The values as the plain query gives them, so that unusual ones (texts, NULLs) map the same way.
        QVariantMap row;
        for (int i = 0; i < 4; ++i)
            row.insert(columns[i], rows.value(i));
        out.append(DiscountMatrixModel::fromMap(row));
    }
    return out;
}

QList<qint64> DiscountMatrixRepository::addBatch(const QList<DiscountMatrixModel>& tiers) {
    // Into an empty table the index is built after the rows (see ProductsRepository::addBatch).
    return transaction([&] {
        const QStringList indexes = TableIndexes::dropIfEmpty(appDatabase(), tableName());
        QList<qint64> ids = batchInsertInSlices(tableName(), tiers);
        TableIndexes::makeAgain(appDatabase(), indexes);
        return ids;
    });
}

const QString& DiscountMatrixRepository::tiersQuery() {
    return kTiersByCode;
}

int DiscountMatrixRepository::deleteAll() {
    return BaseRepository::deleteAll();
}
