#pragma once

#include <QApplication>

// The framework-level error handler: an exception thrown from an event handler or slot is written to the
// diagnostic log with logError (and echoed to the console) instead of ending the program.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
