#pragma once

#include <QObject>
#include <functional>

// Runs an action when Enter or Return is pressed on the watched widget and swallows the key; a table view, say,
// starts no action of its own on Enter. Installed with watched->installEventFilter(new EnterKeyFilter(watched, ...)).
class EnterKeyFilter : public QObject {
public:
    EnterKeyFilter(QObject* parent, std::function<void()> onEnter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onEnter_;
};
