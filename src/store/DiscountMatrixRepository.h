#pragma once

#include "models/DiscountMatrixModel.h"
#include "store/BaseRepository.h"

// Quantity-break discount tiers (DiscountMatrix).
class DiscountMatrixRepository : public BaseRepository {
public:
    explicit DiscountMatrixRepository(AppDatabase& db);

    QList<DiscountMatrixModel> getDiscountMatrixByPcode(const QString& code);
    QList<qint64> addBatch(const QList<DiscountMatrixModel>& tiers);
    int deleteAll();
};
