#pragma once

#include "models/UserModel.h"
#include "store/BaseRepository.h"

// Cashiers (Users).
class UserRepository : public BaseRepository {
public:
    UserRepository();

    QList<QVariantMap> getUserByUsername(const QString& username);
    // The rows of username whose stored PIN hash matches pin (PasswordHash::verifySecret).
    QList<QVariantMap> checkPin(const QString& username, const QString& pin);
    // Writes the row as given (its pin must already be a hash).
    qint64 addUser(const Row& row);
    // Hashes the user's PIN (null stays null) and inserts the row.
    qint64 addUser(const UserModel& user);
    // The same for a whole list, in one transaction.
    QList<qint64> addUsers(const QList<UserModel>& users);
    int deleteAllUser();
};
