#pragma once

#include <QDialog>
#include <qcoro/qcorotask.h>

class AppContext;
class AppDatabase;
class QLineEdit;
class QPushButton;

// The PIN dialog: "Username" (pre-filled with the signed-in user) and "Pin No" (digits, hidden). Submit accepts the
// dialog when a user with that name and PIN exists and rejects it otherwise; Cancel and any other way of closing
// it reject it.
class AuthenticateDialog : public QDialog {
    Q_OBJECT
public:
    AuthenticateDialog(QWidget* parent, AppContext& ctx);

private:
    void submit();

    AppDatabase& db_;
    QLineEdit* username_;
    QLineEdit* pin_;
};

// Opens the PIN dialog over context's window and answers yes when the entered user name and PIN match a user.
QCoro::Task<bool> showAuthenticateDialog(QWidget* context, AppContext& ctx);
