#include "store/UserRepository.h"

#include "store/PasswordHash.h"

UserRepository::UserRepository() : BaseRepository(QStringLiteral("Users")) {}

QList<QVariantMap> UserRepository::getUserByUsername(const QString& username) {
    return query(QStringLiteral("username = ?"), {username});
}

QList<QVariantMap> UserRepository::checkPin(const QString& username, const QString& pin) {
    QList<QVariantMap> matches;
    for (const auto& row : query(QStringLiteral("username = ?"), {username})) {
        const QVariant stored = row.value(QStringLiteral("pin"));
        if (stored.typeId() == QMetaType::QString && verifySecret(stored.toString(), pin))
            matches.append(row);
    }
    return matches;
}

qint64 UserRepository::addUser(const Row& row) {
    return insert(row);
}

static Row hashedRow(const UserModel& user) {
    UserModel stored = user;
    if (stored.pin)
        stored.pin = hashSecret(*stored.pin);
    return stored.toMap();
}

qint64 UserRepository::addUser(const UserModel& user) {
    return insert(hashedRow(user));
}

QList<qint64> UserRepository::addUsers(const QList<UserModel>& users) {
    QList<Row> rows;
    rows.reserve(users.size());
    for (const auto& u : users)
        rows.append(hashedRow(u));
    return batchInsert(tableName(), rows);
}

int UserRepository::deleteAllUser() {
    return deleteAll();
}
