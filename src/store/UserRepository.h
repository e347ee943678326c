#pragma once

#include "models/UserModel.h"
#include "store/BaseRepository.h"

// Cashiers (Users).
class UserRepository : public BaseRepository {
public:
    explicit UserRepository(AppDatabase& db);

    QList<QVariantMap> getUserByUsername(const QString& username);
    // The rows of username whose stored PIN hash matches pin (PasswordHash::verifySecret). An empty or blank pin
    // and a blocked user never match.
    QList<QVariantMap> checkPin(const QString& username, const QString& pin);
    // The blocked column as the back office sends it: "1", "true" or "yes" (any case) mean blocked.
    static bool isBlocked(const QVariant& blocked);
    // Writes the row as given (its pin must already be a hash).
    qint64 addUser(const Row& row);
    // Hashes the user's PIN (null, empty or blank is stored as null) and inserts the row.
    qint64 addUser(const UserModel& user);
    // The same for a whole list, in one transaction.
    QList<qint64> addUsers(const QList<UserModel>& users);
    int deleteAllUser();
};
