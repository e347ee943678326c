#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;

// The first screen: logo, "Quillmart" and "by Pennywell" on deep blue. The content fades in (800 ms), stays for
// the hold time (5 s; QUILLMART_SPLASH_MS overrides it) and then emits finished().
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
    static int holdMs();

signals:
    void finished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* content_;
    QGraphicsOpacityEffect* fade_;
    bool started_ = false;
};
