/*
 * Gives each till test a fresh data folder with its own database file and preference file, a
 * signed-in user, and a TillSession whose clock reads the fixture's now member. act moves now to
 * the chosen moment before recording, so each till action is stamped with exactly the time the
 * test gave. invoice writes a sale row straight through the repository, not through the till,
 * stamped with the same moment. TearDown drops the session and the preferences before closing the
 * shared database.
 */
#pragma once

#include "models/InvoiceModel.h"
#include "models/OpenCloseModel.h"
#include "store/AppDatabase.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseRepository.h"
#include "store/Preferences.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "till/TillSession.h"

#include <gtest/gtest.h>
#include <memory>

// A real database and preference file, the user "alice" signed in, and a clock the test sets.
class TillFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testDatabase().openAt(dataDir.file(QStringLiteral("app_database.db")));
        prefs = std::make_unique<Preferences>(dataDir.file(QStringLiteral("preferences.ini")));
        prefs->setString(PrefKeys::username, QStringLiteral("alice"));
        // The clock lambda captures this and returns now on each call, so a test changes the
        // session's time by assigning now, directly or through act.
        till = std::make_unique<TillSession>(*prefs, testDatabase(), [this] { return now; });
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the session goes before the preferences and
        // database it was built from.
        till.reset();
        prefs.reset();
        testDatabase().close();
    }

    // A dayOffset of -1 gives the same clock time on the previous day, for sessions that must not
    // count as today's.
    static QDateTime at(int h, int m, int s = 0, int dayOffset = 0) {
        return QDateTime(QDate(2026, 12, 14).addDays(dayOffset), QTime(h, m, s));
    }
    // Records a till action at a given time.
    OpenCloseModel act(const char* action, double amount, const QDateTime& when) {
        now = when;
        return till->recordTillAction(QString::fromLatin1(action), amount);
    }
    static void invoice(const QDateTime& when, const char* type, double amount, int isRefund = 0,
                        const QString& user = QStringLiteral("alice")) {
        InvoiceModel row;
        // The transaction number is the moment's digits to the second: at(10, 0) ends it in
        // 100000.
        row.transactionNumber = when.toString(QStringLiteral("yyyyMMddHHmmss"));
        row.transactionDateTime = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        row.invoiceData = QStringLiteral("{}");
        row.type = QString::fromLatin1(type);
        row.invoiceAmount = amount;
        row.username = user;
        row.isRefund = isRefund;
        InvoiceRepository(testDatabase()).addInvoice(row);
    }

    testsupport::ScopedDataDir dataDir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<TillSession> till;
    // Until a test sets it, the clock reads 09:00 today.
    QDateTime now = at(9, 0);
};
