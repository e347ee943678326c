#pragma once

#include "store/AppDatabase.h"
#include "support/TestSupport.h"

#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

// Each test gets its own data folder and a fresh app_database.db in it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { AppDatabase::instance().init(); }
    void TearDown() override { AppDatabase::instance().close(); }

    // One value of a statement issued directly on the connection (checks the file, not the repositories).
    static QVariant scalar(const QString& sql) {
        QSqlQuery q(AppDatabase::instance().db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    static void execSql(const QString& sql) {
        QSqlQuery q(AppDatabase::instance().db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    testsupport::ScopedDataDir dir_;
};
