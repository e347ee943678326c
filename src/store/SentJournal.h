#pragma once

#include <QList>
#include <QString>
#include <memory>

class AppDatabase;
class QFile;

// Sales the back office accepted, written down before the next post goes out and folded into Invoices later.
//
// A mark written into its row costs a commit: about a dozen system calls (the log frames of the row's and the
// index's pages, SQLite's file locks), paid again for each of thousands of posts when a backlog drains. A mark here
// is one line appended to a file beside the database ("<database>-sent"): one write, which a killed process keeps
// (the system holds it at once), as it would keep a commit that does not wait for the disk. A power cut may undo the
// last marks, which costs a repeat that the back office recognises by its file name.
//
// The upload folds the file into Invoices at the end of each tick and before it reads what waits; opening the
// database folds it too, so a till stopped in the middle of a tick finds its marks before anything reads isSent. A
// fold is one transaction that waits for the disk; the file is emptied after it. A line counts only while its row
// still holds the same transaction number (row ids come free again when a table is cleared); a line cut short (a
// write that failed half-way) is ignored.
class SentJournal {
public:
    struct Mark {
        qint64 id = 0;
        QString transactionNumber;
        QString sentAt; // as Invoices.sentAt stores it
    };

    explicit SentJournal(AppDatabase& db);
    ~SentJournal();
    SentJournal(const SentJournal&) = delete;
    SentJournal& operator=(const SentJournal&) = delete;

    // "<database path>-sent".
    static QString pathFor(const QString& databasePath);

    // Appends a mark, keeping the file open for the next one. Throws DatabaseError when it cannot be written whole;
    // nothing of it stays in the file then.
    void append(const Mark& mark);
    // The marks written and not folded yet; none when the file cannot be read.
    QList<Mark> marks() const;
    // Writes the marks into Invoices (isSent 1, their sentAt, error cleared) in one transaction, then empties the
    // file. Returns how many rows it marked. Throws DatabaseError; the file then keeps every mark.
    int fold();

private:
    void closeFile();

    AppDatabase& db_;
    QString path_;
    std::unique_ptr<QFile> file_; // open for appending between a first append and the next fold
};
