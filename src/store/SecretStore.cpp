/*
 * Implements secret reads, writes and removals twice: over QtKeychain jobs awaited as coroutines,
 * and over an in-memory map. Each keychain call builds a job with makeJob, starts it, suspends
 * until the job's finished signal, then maps the job's error code. A missing entry becomes nullopt
 * on read and is ignored on remove; any other error becomes SecretStoreError with the job's
 * message. The in-memory store throws its configured failure before touching the map.
 */
#include "store/SecretStore.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

// The prefix goes through translate, so it is localised before the backend's detail is appended.
SecretStoreError::SecretStoreError(const QString& detail)
    : std::runtime_error(
          QString(QCoreApplication::translate("SecretStore", "Secure storage is not available: ") + detail)
              .toStdString()) {}

namespace {

// The job is released with deleteLater, so it is destroyed later from the event loop rather than
// at the point the coroutine drops it.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <class JobT> std::unique_ptr<JobT, JobDeleter> makeJob(const QString& service, const QString& key) {
    std::unique_ptr<JobT, JobDeleter> job(new JobT(service));
    // The unique_ptr owns the job; with auto-delete on, the job would delete itself after
    // finishing and leave the pointer dangling.
    job->setAutoDelete(false);
    job->setKey(key);
    // Never fall back to an unprotected file.
    job->setInsecureFallback(false);
    return job;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(const QString& key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecretStoreError(job->errorString());
    co_return job->textData();
}

QCoro::Task<void> KeychainSecretStore::write(const QString& key, const QString& value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        throw SecretStoreError(job->errorString());
}

QCoro::Task<void> KeychainSecretStore::remove(const QString& key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // EntryNotFound is accepted here so that removing an absent key is not an error.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecretStoreError(job->errorString());
}

QCoro::Task<std::optional<QString>> InMemorySecretStore::read(const QString& key) {
    // The failure is checked first, so a failing store neither reads nor changes values_.
    if (failure_)
        throw SecretStoreError(*failure_);
    const auto it = values_.constFind(key);
    if (it == values_.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> InMemorySecretStore::write(const QString& key, const QString& value) {
    if (failure_)
        throw SecretStoreError(*failure_);
    values_.insert(key, value);
    co_return;
}

QCoro::Task<void> InMemorySecretStore::remove(const QString& key) {
    if (failure_)
        throw SecretStoreError(*failure_);
    values_.remove(key);
    co_return;
}
