/*
 * Counts Invoices rows whose isSent is 0 through a raw query and publishes the result through
 * countChanged.
 */
#include "backoffice/UnsentSales.h"

#include "common/Log.h"
#include "store/InvoiceRepository.h"

#include <exception>

UnsentSales::UnsentSales(AppDatabase& database, QObject* parent) : QObject(parent), db_(database) {}

void UnsentSales::refresh() {
    try {
        const auto rows = InvoiceRepository(db_).runRawQuery(
            QStringLiteral("SELECT COUNT(*) AS unsent FROM Invoices WHERE isSent = ?"), {0});
        // An empty result gives 0. A failed query keeps count_ unchanged, yet countChanged still
        // fires below with the last count.
        count_ = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("unsent")).toInt();
        cl(QStringLiteral("Unpaid count %1").arg(count_));
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Could not count unsent invoices: ") + QString::fromUtf8(e.what()));
    }
    emit countChanged(count_);
}
