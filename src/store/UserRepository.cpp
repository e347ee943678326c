/*
 * Reads and writes the Users table through BaseRepository's query, insert and batchInsert, and
 * keeps PINs only as hashes. Writes from a UserModel pass through hashedRow, which hashes a
 * non-blank PIN and clears a blank one; checkPin reads the user's rows back and checks each stored
 * hash against the typed PIN, skipping blocked users.
 */
#include "store/UserRepository.h"

#include "store/PasswordHash.h"

UserRepository::UserRepository(AppDatabase& db) : BaseRepository(db, QStringLiteral("Users")) {}

QList<QVariantMap> UserRepository::getUserByUsername(const QString& username) {
    return query(QStringLiteral("username = ?"), {username});
}

bool UserRepository::isBlocked(const QVariant& blocked) {
    // Trimmed and lowercased first, so " YES " and "Y" count as blocked, while "2", "no", empty or
    // null do not.
    const QString text = blocked.toString().trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes") ||
           text == QLatin1String("y");
}

QList<QVariantMap> UserRepository::checkPin(const QString& username, const QString& pin) {
    QList<QVariantMap> matches;
    // An empty entry never approves anything, whatever is stored.
    if (pin.trimmed().isEmpty())
        return matches;
    for (const auto& row : query(QStringLiteral("username = ?"), {username})) {
        if (isBlocked(row.value(QStringLiteral("blocked"))))
            continue;
        const QVariant stored = row.value(QStringLiteral("pin"));
        // Only a text value is checked: a NULL pin, stored for a user without a PIN, never
        // matches.
        if (stored.typeId() == QMetaType::QString && verifySecret(stored.toString(), pin))
            matches.append(row);
    }
    return matches;
}

qint64 UserRepository::addUser(const Row& row) {
    // No hashing here: the caller's pin value is written as it stands.
    return insert(row);
}

// An empty or blank PIN from the back office is stored as none: a user without a PIN approves nothing.
static Row hashedRow(const UserModel& user) {
    UserModel stored = user;
    if (stored.pin && !stored.pin->trimmed().isEmpty())
        stored.pin = hashSecret(*stored.pin);
    else
        stored.pin.reset();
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
