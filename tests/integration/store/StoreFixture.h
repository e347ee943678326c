#pragma once

#include "store/AppDatabase.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

// Each test gets its own data folder and a fresh app_database.db in it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { testDatabase().init(); }
    void TearDown() override { testDatabase().close(); }

    // One value of a statement issued directly on the connection (checks the file, not the repositories).
    static QVariant scalar(const QString& sql) {
        QSqlQuery q(testDatabase().db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    static void execSql(const QString& sql) {
        QSqlQuery q(testDatabase().db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    testsupport::ScopedDataDir dir_;
};
