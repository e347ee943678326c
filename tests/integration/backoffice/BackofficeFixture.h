#pragma once

#include "backoffice-sim/testing/SimProcess.h"
#include "backoffice/BackofficeContext.h"
#include "backoffice/DownloadProgress.h"
#include "backoffice/OnlineSignIn.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"
#include "support/AwaitTask.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <exception>
#include <gtest/gtest.h>
#include <memory>

using testsupport::awaitTask;

// A till against the back-office simulator over real HTTPS on 127.0.0.1: a fresh data folder with its own
// SQLite file and preference file per test, an in-memory protected store holding the simulator's API key, and
// one simulator per test suite (reset before every test) serving the sample catalogue.
class BackofficeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The simulator of this suite (started with the sample catalogue).
    static simtesting::SimProcess& sim() { return *sim_; }
    BackofficeContext context() { return BackofficeContext{config_, *prefs_, secrets_, testDatabase()}; }
    // Points the till at another simulator.
    void useSimulator(simtesting::SimProcess& other);

    // Rows for the upload tests; each returns the new row's id.
    static qint64 addInvoice(const QString& filename);
    static qint64 addRefund(const QString& filename);
    static qint64 addTillLog(const QString& logDate, bool withDate = true);
    static qint64 addLocalCustomer(const QString& name, const QString& email);
    // One column of one row (by rowid).
    static QVariant column(const char* table, const char* column, qint64 rowid);

    static inline std::unique_ptr<simtesting::SimProcess> sim_;
    testsupport::ScopedDataDir dataDir_;
    AppConfig config_;
    std::unique_ptr<Preferences> prefs_;
    InMemorySecretStore secrets_;
};

// The screen as the sign-in sees it: records what it is asked to show and answers the confirmation by script.
class RecordingView : public SignInView {
public:
    void showProcessing() override { ++processingShown; }
    void hideProcessing() override { ++processingHidden; }
    QCoro::Task<bool> confirmApiKeyChange() override {
        ++questions;
        co_return answer;
    }
    bool isShown() const override { return shown; }
    void showMessage(const QString& message) override { messages << message; }
    void openHome() override { ++homeOpened; }

    bool answer = false;
    bool shown = true;
    int questions = 0;
    int processingShown = 0;
    int processingHidden = 0;
    int homeOpened = 0;
    QStringList messages;
};

// Records what the downloads show.
class RecordingProgress : public DownloadProgress {
public:
    void open(const QString& text) override {
        ++opened;
        texts << text;
    }
    void setText(const QString& text) override { texts << text; }
    void close() override { ++closed; }
    int opened = 0;
    int closed = 0;
    QStringList texts;
};
