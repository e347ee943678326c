/*
 * Invoice storage on BaseRepository: sales and refunds are inserted from InvoiceModel, read back
 * through InvoiceModel::fromMap, and carry an isSent state of 0 waiting, 1 sent or -1 refused. An
 * upload reads the waiting rows with getUnsentDocuments, then records each outcome by id with
 * markInvoiceAsSent or markInvoiceAsFailed. getInvoices picks a date range by comparing the stored
 * ISO-8601 texts.
 */
#include "store/InvoiceRepository.h"

#include "models/MapValue.h"
#include "store/SqliteStatement.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QList<InvoiceModel> toInvoices(const QList<QVariantMap>& rows) {
    QList<InvoiceModel> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.append(InvoiceModel::fromMap(row));
    return out;
}
} // namespace

InvoiceRepository::InvoiceRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("Invoices")) {}

qint64 InvoiceRepository::addInvoice(const InvoiceModel& invoice) {
    return insert(invoice.toMap());
}

QList<InvoiceModel> InvoiceRepository::getUnsentInvoices() {
    return toInvoices(query(QStringLiteral("isSent = ?"), {0}));
}

QList<InvoiceRepository::WaitingDocument> InvoiceRepository::getUnsentDocuments() {
    // Positional rows: the indexes read below follow the column order of this SELECT, and ORDER BY
    // id hands the rows out in id order.
    const QList<QVariantList> rows =
        rawRows(QStringLiteral("SELECT id, invoiceData, transactionNumber FROM Invoices WHERE isSent = 0 ORDER BY id"),
                {}, nullptr);
    QList<WaitingDocument> documents;
    documents.reserve(rows.size());
    for (const QVariantList& row : rows)
        documents.append({row[0].toLongLong(), row[1].toString(), row[2].toString()});
    return documents;
}

std::optional<InvoiceModel> InvoiceRepository::getInvoiceById(qint64 id) {
    const QList<QVariantMap> rows = query(QStringLiteral("id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return InvoiceModel::fromMap(rows.first());
}

bool InvoiceRepository::hasReference(const QString& transactionNumber, int isRefund) {
    // LIMIT 1 stops at the first match; only whether one exists is asked.
    return !rawQuery(QStringLiteral("SELECT 1 FROM Invoices WHERE transactionNumber = ? AND isRefund = ? LIMIT 1"),
                     {transactionNumber, isRefund})
                .isEmpty();
}

int InvoiceRepository::countUnsentInvoices() {
    const auto rows = runRawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM Invoices WHERE isSent = 0"));
    // COUNT(*) always yields one row; the empty check only guards the read.
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("n")).toInt();
}

QList<InvoiceModel> InvoiceRepository::getInvoices(const QDateTime& from, const QDateTime& to,
                                                   std::optional<int> isSent) {
    // Stored times are ISO-8601 texts, compared as text: "from" without milliseconds sorts before every time of
    // its second, "to" with them covers its second up to the given millisecond.
    const QString fromText = from.time().msec() == 0 ? from.toString(Qt::ISODate) : from.toString(Qt::ISODateWithMs);
    QString where = QStringLiteral("transactionDateTime between ? and ?");
    QVariantList args{fromText, to.toString(Qt::ISODateWithMs)};
    if (isSent) {
        where += QStringLiteral(" AND isSent = ?");
        args << QString::number(*isSent);
    }
    // Newest first, by the text ordering of transactionDateTime.
    return toInvoices(query(where, args, QStringLiteral("transactionDateTime DESC")));
}

int InvoiceRepository::markInvoiceAsSent(qint64 id) {
    // A sale sent on its own, or one whose mark the journal of sent sales could not take (SentJournal), is marked
    // here the moment the back office took it: one kept statement, committed on its own (or joining the caller's
    // transaction).
    SqliteStatement mark(SqliteStatement::Keep{}, appDatabase(),
                         QStringLiteral("UPDATE Invoices SET isSent = 1, sentAt = ?, errorMessage = NULL, "
                                        "errorAt = NULL WHERE id = ?"),
                         {mapvalue::isoText(QDateTime::currentDateTime()), id}, QStringLiteral("Marking a sale sent"));
    // One step runs the UPDATE; changedRows is 0 when no row has this id.
    mark.next();
    return mark.changedRows();
}

int InvoiceRepository::markInvoiceAsFailed(qint64 id, const QString& message) {
    // Written through the generic update, not a kept statement as in markInvoiceAsSent.
    return update({{QStringLiteral("isSent"), -1},
                   {QStringLiteral("errorMessage"), message},
                   {QStringLiteral("errorAt"), mapvalue::isoText(QDateTime::currentDateTime())}},
                  QStringLiteral("id = ?"), {id});
}

QList<QVariantMap> InvoiceRepository::runRawQuery(const QString& sql, const QVariantList& arguments) {
    return rawQuery(sql, arguments);
}

int InvoiceRepository::deleteAllInvoices() {
    return deleteAll();
}
