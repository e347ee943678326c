#pragma once

#include "ui/common/ScreenAppBar.h"

class UnsentSales;
class QPushButton;

// The sales screen's app bar: the menu button (F9 on the screen), the title, the count of sales waiting for upload
// (recounted on a tap and after every upload), help and the "SCAN BARCODE" area showing the last scanned code.
class SalesAppBar : public ScreenAppBar {
    Q_OBJECT
public:
    explicit SalesAppBar(UnsentSales& unsent, QWidget* parent = nullptr);

    void showScannedCode(const QString& code);

private:
    void showUnsentCount();

    UnsentSales& unsentSales_;
    QPushButton* unsent_;
    QLabel* scanArea_;
};
