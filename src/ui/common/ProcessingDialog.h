#pragma once

#include <QDialog>

// The wait dialog of showProcessingDialog: a spinner and "Please wait...". It ignores Escape and close requests
// until dismiss() is called.
class ProcessingDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProcessingDialog(QWidget* parent);
    void dismiss();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool dismissing_ = false;
};

// A turning arc, the progress indicator of the wait dialog.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    int angle_ = 0;
};
