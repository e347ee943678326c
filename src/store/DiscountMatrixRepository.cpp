#include "store/DiscountMatrixRepository.h"

DiscountMatrixRepository::DiscountMatrixRepository(AppDatabase& db)
    : BaseRepository(db, QStringLiteral("DiscountMatrix")) {}

QList<DiscountMatrixModel> DiscountMatrixRepository::getDiscountMatrixByPcode(const QString& code) {
    QList<DiscountMatrixModel> out;
    for (const auto& row : query(QStringLiteral("p_code = ?"), {code}))
        out.append(DiscountMatrixModel::fromMap(row));
    return out;
}

QList<qint64> DiscountMatrixRepository::addBatch(const QList<DiscountMatrixModel>& tiers) {
    return batchInsertInSlices(tableName(), tiers);
}

int DiscountMatrixRepository::deleteAll() {
    return BaseRepository::deleteAll();
}
