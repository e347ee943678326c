#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>

// The message-bar facility of a window: bars are shown one at a time, each for displayMs(), and a bar asked for
// while another is visible waits its turn. One host per top-level window, created on first use.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    enum class Style {
        Alert,    // red bar floating near the top edge (showCustomSnackBar)
        Standard, // the standard dark bar along the bottom edge (sign-in screen messages)
    };

    static SnackBarHost& of(QWidget* context);
    // The host of window itself, also when it is a dialog over another window (its bars show on the dialog).
    static SnackBarHost& forWindow(QWidget* window);

    void show(const QString& message, Style style);

    QString currentMessage() const;
    QLabel* currentBar() const { return bar_; }
    int pendingCount() const { return int(queue_.size()); }
    int displayMs() const { return displayMs_; }
    void setDisplayMs(int ms) { displayMs_ = ms; }

signals:
    void barShown(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackBarHost(QWidget* window);
    void showNext();
    void dismissCurrent();
    void place();

    struct Pending {
        QString message;
        Style style;
    };
    QWidget* window_;
    QQueue<Pending> queue_;
    QPointer<QLabel> bar_;
    Style currentStyle_ = Style::Alert;
    QTimer timer_;
    int displayMs_ = 4000;
};
