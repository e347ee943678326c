#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <optional>
#include <stdexcept>

// The protected storage failed or is not there; the message starts "Secure storage is not available: ".
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString& detail);
    QString text() const { return QString::fromStdString(what()); }
};

// Protected per-user storage for the API key. Implementations never log the values they hold.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored value, nullopt when the key has none. Throws SecretStoreError when the backend fails.
    virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
    virtual QCoro::Task<void> write(const QString& key, const QString& value) = 0;
    // Removing a key that has no value is not an error.
    virtual QCoro::Task<void> remove(const QString& key) = 0;
};

// The platform's credential store through QtKeychain (Secret Service on Linux, Credential Manager on Windows),
// under the service name "Quillmart".
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Quillmart"));
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& value) override;
    QCoro::Task<void> remove(const QString& key) override;

private:
    QString service_;
};

// Keeps values in memory (tests, or a run without protected storage). failWith makes every call throw
// SecretStoreError with that detail, standing in for an unavailable backend.
class InMemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& value) override;
    QCoro::Task<void> remove(const QString& key) override;

    void failWith(const QString& detail) { failure_ = detail; }
    void clearFailure() { failure_.reset(); }

private:
    QMap<QString, QString> values_;
    std::optional<QString> failure_;
};
