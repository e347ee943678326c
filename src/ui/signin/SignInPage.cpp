/*
 * Builds the sign-in screen, a drop-shadowed card centred on a teal background, and runs a sign-in
 * attempt from the "Sign In" button or from Enter in the password field. The Online/Offline toggle
 * writes the mode into the shared context, and signIn() reads it back when an attempt starts to
 * choose between the installed online hook and the app layer's offline check. The busy_ flag and
 * the disabled button allow one attempt at a time, and an exception from either path becomes a
 * message on the page. On each size change, resizeEvent centres the card again and rescales the
 * logo.
 */
#include "ui/signin/SignInPage.h"

#include "app/AppContext.h"
#include "app/CashierChecks.h"
#include "app/ErrorHandlers.h"
#include "app/GuardedTask.h"
#include "common/Log.h"
#include "ui/common/Feedback.h"
#include "ui/common/Icons.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/Theme.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The hook the page starts with. It only reports that online sign-in is missing and finishes at
// once, so signIn() still clears its busy state afterwards.
QCoro::Task<void> onlineSignInUnavailable(SignInPage& page, QString, QString) {
    page.showMessage(QCoreApplication::translate("SignInPage", "Online sign-in is not available"));
    co_return;
}

// The icon with some room on its right, so it does not touch the button's text.
QIcon withGap(const QIcon& icon) {
    // The canvas is 30x22, the buttons' icon size, and the 22x22 icon is drawn at its left edge.
    // The 8 transparent pixels on the right form the gap.
    QPixmap padded(30, 22);
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.drawPixmap(0, 0, icon.pixmap(22, 22));
    return QIcon(padded);
}

} // namespace

// The hook has a target from construction on. An Online attempt made before setOnlineSignIn
// therefore shows a message rather than calling an empty std::function.
SignInPage::SignInPage(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), onlineSignIn_(onlineSignInUnavailable) {
    setObjectName(QStringLiteral("signInPage"));
    setAutoFillBackground(true);
    QPalette teal = palette();
    teal.setColor(QPalette::Window, QColor(ThemeColors::teal));
    setPalette(teal);

    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("signInCard"));
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 90));
    card_->setGraphicsEffect(shadow);

    logo_ = new QLabel(card_);
    logo_->setObjectName(QStringLiteral("signInLogo"));
    logo_->setAlignment(Qt::AlignCenter);

    onlineButton_ = new QPushButton(tr("Online Mode"), card_);
    onlineButton_->setObjectName(QStringLiteral("onlineModeButton"));
    offlineButton_ = new QPushButton(tr("Offline Mode"), card_);
    offlineButton_->setObjectName(QStringLiteral("offlineModeButton"));
    // The exclusive button group makes the two checkable buttons act as one switch. setOnline
    // still sets both checked states itself, because the constructor calls it too, not only a
    // click.
    auto* modes = new QButtonGroup(this);
    for (QPushButton* button : {onlineButton_, offlineButton_}) {
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(30, 22));
        modes->addButton(button);
    }
    connect(onlineButton_, &QPushButton::clicked, this, [this] { setOnline(true); });
    connect(offlineButton_, &QPushButton::clicked, this, [this] { setOnline(false); });

    username_ = new QLineEdit(card_);
    username_->setObjectName(QStringLiteral("usernameField"));
    username_->setPlaceholderText(tr("Enter your Username"));
    password_ = new QLineEdit(card_);
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setPlaceholderText(tr("Enter your password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    signInButton_ = new QPushButton(tr("Sign In"), card_);
    signInButton_->setObjectName(QStringLiteral("SigninBtn"));
    signInButton_->setCursor(Qt::PointingHandCursor);
    // The button and Enter in the password field start the same signIn(). A start while an attempt
    // is running returns at once on busy_.
    connect(signInButton_, &QPushButton::clicked, this, [this] { startGuarded(signIn(), QStringLiteral("Sign in")); });
    // Enter in the user name field only moves focus to the password field, so no attempt starts
    // with the password still empty.
    connect(username_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));
    connect(password_, &QLineEdit::returnPressed, this, [this] { startGuarded(signIn(), QStringLiteral("Sign in")); });

    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(0);
    toggleRow->addStretch();
    toggleRow->addWidget(onlineButton_);
    toggleRow->addWidget(offlineButton_);
    toggleRow->addStretch();

    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(48, 36, 48, 40);
    column->setSpacing(18);
    column->addStretch(1);
    column->addWidget(logo_, 0, Qt::AlignHCenter);
    column->addLayout(toggleRow);
    column->addSpacing(8);
    column->addWidget(username_);
    column->addWidget(password_);
    column->addSpacing(8);
    column->addWidget(signInButton_);
    column->addStretch(1);

    // Shows the mode the context currently holds. setOnline writes that same value back, which
    // leaves it unchanged.
    setOnline(ctx_.onlineMode());
    // The cashier starts typing the user name as soon as the screen shows.
    setFocusProxy(username_);
    username_->setFocus();
}

// The mode lives in the context, not in this page, and signIn() reads it from there. The selected
// side gets a white icon and the other side the switch-off text colour.
void SignInPage::setOnline(bool online) {
    ctx_.setOnlineMode(online);
    onlineButton_->setChecked(online);
    offlineButton_->setChecked(!online);
    onlineButton_->setIcon(withGap(wifiIcon(online ? Qt::white : QColor(ThemeColors::switchOffText))));
    offlineButton_->setIcon(withGap(wifiOffIcon(online ? QColor(ThemeColors::switchOffText) : Qt::white)));
}

void SignInPage::showMessage(const QString& message) {
    showMessageBar(this, message);
}

void SignInPage::goToHome() {
    if (Navigator* navigator = Navigator::of(this))
        navigator->replaceNamed(QString::fromLatin1(Routes::home));
}

// Empty fields are rejected before busy_ is set, so they never lock the button. After the await,
// the page itself may already be deleted, so every later access goes through self.
QCoro::Task<void> SignInPage::signIn() {
    if (busy_)
        co_return;
    const QString username = username_->text();
    const QString password = password_->text();
    if (username.isEmpty() || password.isEmpty()) {
        showMessage(tr("Please enter valid Username and password to continue"));
        co_return;
    }
    // Taken before any await. If the page is deleted while the hook runs, self becomes null and
    // the busy state and button are left untouched.
    QPointer<SignInPage> self(this);
    busy_ = true;
    signInButton_->setEnabled(false);
    try {
        if (ctx_.onlineMode()) {
            // A copy: a capturing hook must outlive this screen while its sign-in is still running.
            const OnlineSignIn hook = onlineSignIn_;
            co_await hook(*this, username, password);
        } else {
            signInOffline(username, password);
        }
    } catch (...) {
        // The error is written to both logs in every case, but shown only while the page still
        // exists.
        const QString error = currentExceptionText();
        cl(QStringLiteral("Error: ") + error);
        diagnostic(QStringLiteral("Authentication Exception: ") + error);
        if (self)
            self->showMessage(tr("Authentication Exception ") + error);
    }
    // Runs after success as well as failure, so a page that is still alive accepts the next
    // attempt.
    if (self) {
        self->busy_ = false;
        self->signInButton_->setEnabled(true);
    }
}

// Only an Accepted outcome leads to the home route. Any other outcome shows the check's own
// message.
void SignInPage::signInOffline(const QString& username, const QString& password) {
    const EntryCheck check = ::signInOffline(ctx_, username, password);
    if (check.outcome == EntryCheck::Outcome::Accepted)
        goToHome();
    else
        showMessage(check.message);
}

void SignInPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCard();
}

// Example: a width of 400 gives a card 320 wide (80 %), and 1000 gives 400 (40 %). A height of 900
// places the card at y 150 with height 630 and makes the logo 112 square.
void SignInPage::layoutCard() {
    const int w = width();
    const int h = height();
    const int cardWidth = int(w * (w <= 500 ? 0.8 : 0.4));
    const int cardHeight = int(h * 0.7);
    card_->setGeometry((w - cardWidth) / 2, h / 6, cardWidth, cardHeight);
    const int logoSide = h / 8;
    logo_->setFixedSize(logoSide, logoSide);
    logo_->setPixmap(pennywellLogo(logoSide));
}
