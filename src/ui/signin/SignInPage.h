#pragma once

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class AppContext;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in screen: a white card on teal with the logo, the Online/Offline mode toggle, the user name and
// password fields and the "Sign In" button. The offline sign-in is checked by the app layer (signInOffline in
// app/CashierChecks.h); online sign-in is handed to the OnlineSignIn hook the program installs. Success replaces
// this screen with the home route.
class SignInPage : public QWidget {
    Q_OBJECT
public:
    // Runs an online sign-in for the typed name and password. It reports through page.showMessage(), goes on
    // with page.goToHome(), and may throw: the page reports any exception as an authentication exception.
    // The page may be gone when the hook resumes after an await: keep a QPointer to it.
    using OnlineSignIn = std::function<QCoro::Task<void>(SignInPage& page, QString username, QString password)>;

    explicit SignInPage(AppContext& ctx, QWidget* parent = nullptr);

    void setOnlineSignIn(OnlineSignIn hook) { onlineSignIn_ = std::move(hook); }

    AppContext& context() { return ctx_; }
    // A message in the screen's standard message bar.
    void showMessage(const QString& message);
    // Replaces this screen with the home screen.
    void goToHome();

    // Runs the sign-in as the "Sign In" button does; finishes when the attempt is over.
    QCoro::Task<void> signIn();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setOnline(bool online);
    void signInOffline(const QString& username, const QString& password);
    void layoutCard();

    AppContext& ctx_;
    OnlineSignIn onlineSignIn_;
    QFrame* card_;
    QLabel* logo_;
    QPushButton* onlineButton_;
    QPushButton* offlineButton_;
    QLineEdit* username_;
    QLineEdit* password_;
    QPushButton* signInButton_;
    bool busy_ = false;
};
