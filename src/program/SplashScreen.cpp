/*
 * Shows the logo and product name centred on blue, fades that content in the first time the widget
 * is shown, then emits finished after a hold delay. showEvent animates the opacity effect set up
 * in the constructor; holdMs is read only once the fade has ended.
 */
#include "program/SplashScreen.h"

#include "ui/common/Icons.h"
#include "ui/common/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int fadeMs = 800;
constexpr int defaultHoldMs = 5000;
} // namespace

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashScreen"));
    // Without auto fill, the Window colour set in the palette would not be painted behind the
    // children.
    setAutoFillBackground(true);
    QPalette blue = palette();
    blue.setColor(QPalette::Window, QColor(ThemeColors::splashBlue));
    setPalette(blue);

    content_ = new QWidget(this);
    auto* logo = new QLabel(content_);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setFixedSize(40, 40);
    logo->setPixmap(pennywellLogo(40));
    auto* name = new QLabel(tr("Quillmart"), content_);
    name->setObjectName(QStringLiteral("splashTitle"));
    auto* maker = new QLabel(tr("by Pennywell"), content_);
    maker->setObjectName(QStringLiteral("splashSubtitle"));

    auto* column = new QVBoxLayout(content_);
    column->setSpacing(0);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(maker, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(content_, 0, Qt::AlignCenter);
    outer->addStretch();

    fade_ = new QGraphicsOpacityEffect(content_);
    // The content starts fully transparent, so nothing appears before the fade runs.
    fade_->setOpacity(0.0);
    content_->setGraphicsEffect(fade_);
}

int SplashScreen::holdMs() {
    bool ok = false;
    const int overridden = qEnvironmentVariableIntValue("QUILLMART_SPLASH_MS", &ok);
    // An unset, non-numeric or negative value falls back to 5000 ms; 0 emits finished right after
    // the fade.
    return ok && overridden >= 0 ? overridden : defaultHoldMs;
}

void SplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A later show must not restart the fade or emit finished a second time.
    if (started_)
        return;
    started_ = true;
    auto* animation = new QPropertyAnimation(fade_, "opacity", this);
    animation->setDuration(fadeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InQuad);
    connect(animation, &QPropertyAnimation::finished, this,
            [this] { QTimer::singleShot(holdMs(), this, &SplashScreen::finished); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
