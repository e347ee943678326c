#pragma once

#include "models/DiscountMatrixModel.h"
#include "store/BaseRepository.h"

// Quantity-break discount tiers (DiscountMatrix).
class DiscountMatrixRepository : public BaseRepository {
public:
    explicit DiscountMatrixRepository(AppDatabase& db);

    // The product's tiers in stored order; the statement is kept prepared (it runs for every item added to the cart).
    QList<DiscountMatrixModel> getDiscountMatrixByPcode(const QString& code);
    // The statement of that look-up, for checking its plan.
    static const QString& tiersQuery();
    QList<qint64> addBatch(const QList<DiscountMatrixModel>& tiers);
    int deleteAll();
};
