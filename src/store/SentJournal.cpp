/*
 * Keeps an append-only text file of sent marks beside the database and folds it into Invoices.
 * append validates a mark, opens the file on first use (unbuffered, in append mode, owner-only
 * when newly created) and writes one tab-separated line. marks parses every complete line back,
 * and fold applies the marks in a single transaction with one reused UPDATE. Only after the commit
 * does fold close the handle and truncate the file, so the next append reopens the emptied file.
 */
#include "store/SentJournal.h"

#include "common/AppPaths.h"
#include "store/AppDatabase.h"
#include "store/DatabaseError.h"
#include "store/SqliteStatement.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

constexpr char kSeparator = '\t';

// Each field must be non-empty and hold no tab or line break, or its line would not split back
// into exactly three fields; a number such as "A\tB" would make four.
bool fitsOnALine(const QString& text) {
    return !text.isEmpty() && !text.contains(QLatin1Char(kSeparator)) && !text.contains(QLatin1Char('\n')) &&
           !text.contains(QLatin1Char('\r'));
}

QByteArray lineOf(const SentJournal::Mark& mark) {
    return QByteArray::number(mark.id) + kSeparator + mark.transactionNumber.toUtf8() + kSeparator +
           mark.sentAt.toUtf8() + '\n';
}

// A whole line: "<id>\t<transaction number>\t<sent at>".
std::optional<SentJournal::Mark> markOf(QByteArrayView line) {
    // A line with a stray tab or a missing field does not give exactly three parts and is dropped.
    const QList<QByteArray> fields = line.toByteArray().split(kSeparator);
    if (fields.size() != 3)
        return std::nullopt;
    bool ok = false;
    SentJournal::Mark mark;
    mark.id = fields[0].toLongLong(&ok);
    // toLongLong fails on junk or an empty field, and ids must be positive, matching what append
    // accepts.
    if (!ok || mark.id <= 0 || fields[1].isEmpty() || fields[2].isEmpty())
        return std::nullopt;
    mark.transactionNumber = QString::fromUtf8(fields[1]);
    mark.sentAt = QString::fromUtf8(fields[2]);
    return mark;
}

} // namespace

SentJournal::SentJournal(AppDatabase& db) : db_(db), path_(pathFor(db.openPath())) {}

SentJournal::~SentJournal() = default;

QString SentJournal::pathFor(const QString& databasePath) {
    return databasePath + QStringLiteral("-sent");
}

void SentJournal::append(const Mark& mark) {
    if (mark.id <= 0 || !fitsOnALine(mark.transactionNumber) || !fitsOnALine(mark.sentAt))
        throw DatabaseError(QStringLiteral("the mark of row %1 cannot be written as one journal line").arg(mark.id));
    if (!file_) {
        // The check comes before opening, because opening in append mode creates the file.
        const bool created = !QFileInfo::exists(path_);
        auto file = std::make_unique<QFile>(path_);
        // Unbuffered: each mark is one write the moment it is made.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            throw DatabaseError(QStringLiteral("cannot open ") + path_ + QStringLiteral(": ") + file->errorString());
        if (created)
            restrictToOwner(path_);
        file_ = std::move(file);
    }
    const QByteArray line = lineOf(mark);
    const qint64 written = file_->write(line);
    if (written == line.size())
        return;
    const QString why = file_->errorString();
    // A line cut short is ignored when read; taking it back keeps the next mark on a line of its own.
    if (written > 0 && !file_->resize(file_->size() - written))
        closeFile();
    throw DatabaseError(QStringLiteral("cannot write to ") + path_ + QStringLiteral(": ") + why);
}

QList<SentJournal::Mark> SentJournal::marks() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    QList<Mark> marks;
    qsizetype start = 0;
    // Only text up to the last newline is parsed, so a trailing fragment is skipped:
    // "1\tA\tx\n2\tB" yields one mark.
    for (qsizetype end = text.indexOf('\n'); end >= 0; start = end + 1, end = text.indexOf('\n', start))
        if (const std::optional<Mark> mark = markOf(QByteArrayView(text).sliced(start, end - start)))
            marks.append(*mark);
    return marks;
}

int SentJournal::fold() {
    // QFileInfo reports size 0 for a missing file too, so both cases skip the transaction.
    if (QFileInfo(path_).size() == 0) // none, or emptied by the last fold
        return 0;
    const QList<Mark> found = marks();
    int marked = 0;
    if (!found.isEmpty()) {
        db_.beginTransaction();
        try {
            {
                SqliteStatement mark(
                    db_,
                    QStringLiteral("UPDATE Invoices SET isSent = 1, sentAt = ?, errorMessage = NULL, errorAt = NULL "
                                   "WHERE id = ? AND transactionNumber = ? AND isSent <> 1"),
                    {}, QStringLiteral("Folding the marks of sent sales"));
                for (const Mark& m : found) {
                    // rebind resets the statement before binding, so one prepared UPDATE serves
                    // every mark; changedRows adds the rows that mark changed.
                    mark.rebind({m.sentAt, m.id, m.transactionNumber});
                    mark.next();
                    marked += mark.changedRows();
                }
            }
            db_.commitTransaction();
        } catch (...) {
            // A failed rollback is swallowed so that the original exception reaches the caller;
            // the file is left with every mark.
            try {
                db_.rollbackTransaction();
            } catch (...) {
            }
            throw;
        }
    }
    // The marks are in the table for good (the commit waited for the disk); a failure to empty the file only means
    // the next fold finds them marked already.
    closeFile();
    if (!QFile::resize(path_, 0))
        throw DatabaseError(QStringLiteral("cannot empty ") + path_);
    return marked;
}

void SentJournal::closeFile() {
    file_.reset();
}
