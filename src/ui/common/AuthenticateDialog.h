#pragma once

#include <QDialog>
#include <qcoro/qcorotask.h>

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The PIN dialog: "Username" (pre-filled with the signed-in user) and "Pin No" (digits, hidden). Submit accepts the
// dialog when a user with that name and PIN exists and rejects it otherwise; Cancel and any other way of closing
// it reject it. After too many wrong PINs (checkPinEntry) the dialog stays open and shows the wait
// ("pinWaitLabel", counting down), with Submit off until it has passed.
class AuthenticateDialog : public QDialog {
    Q_OBJECT
public:
    AuthenticateDialog(QWidget* parent, AppContext& ctx);

private:
    void submit();
    // Shows the running wait, if any, and lets Submit work again once it is over.
    void showWait();

    AppContext& ctx_;
    QLineEdit* username_;
    QLineEdit* pin_;
    QPushButton* submit_;
    QLabel* waitLabel_;
    QTimer* waitTimer_;
};

// Opens the PIN dialog over context's window and answers yes when the entered user name and PIN match a user.
QCoro::Task<bool> showAuthenticateDialog(QWidget* context, AppContext& ctx);
