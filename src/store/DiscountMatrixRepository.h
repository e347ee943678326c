#pragma once

#include "models/DiscountMatrixModel.h"
#include "store/BaseRepository.h"

// Quantity-break discount tiers (DiscountMatrix).
class DiscountMatrixRepository : public BaseRepository {
public:
    DiscountMatrixRepository();

    QList<DiscountMatrixModel> getDiscountMatrixByPcode(const QString& code);
    QList<qint64> addBatch(const QList<DiscountMatrixModel>& tiers);
    int deleteAll();
};
