#pragma once

#include "backoffice/DownloadProgress.h"

#include <QPointer>

class QDialog;
class QLabel;
class QWidget;

// The modal wait dialog of the downloads the sales screen starts: a spinner and the download's text ("Fetching
// products 40.0%"). It cannot be dismissed by the cashier; the download closes it.
class WaitDialogProgress : public DownloadProgress {
public:
    explicit WaitDialogProgress(QWidget* context) : context_(context) {}
    ~WaitDialogProgress() override;

    void open(const QString& text) override;
    void setText(const QString& text) override;
    void close() override;

private:
    QPointer<QWidget> context_;
    QPointer<QDialog> dialog_;
    QPointer<QLabel> label_;
};
