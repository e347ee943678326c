/*
 * Builds the sales screen's app bar on top of ScreenAppBar: a button that shows the count of
 * unsent sales and asks for a recount when tapped, a help action, and the scan area whose text the
 * screen replaces with each scanned code.
 */
#include "ui/sales/SalesAppBar.h"

#include "backoffice/UnsentSales.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

SalesAppBar::SalesAppBar(UnsentSales& unsent, QWidget* parent)
    : ScreenAppBar(tr("Sales"), Leading::Menu, parent), unsentSales_(unsent) {
    unsent_ = new QPushButton;
    unsent_->setObjectName(QStringLiteral("unsentIndicator"));
    unsent_->setFocusPolicy(Qt::NoFocus);
    unsent_->setToolTip(tr("Count the sales still waiting for upload"));
    // The tap only asks UnsentSales to refresh; the new number arrives through countChanged, not
    // from the click.
    connect(unsent_, &QPushButton::clicked, &unsentSales_, &UnsentSales::refresh);
    addWidget(unsent_);

    addAction(QStringLiteral("helpButton"), QStringLiteral("?"), tr("Help"));

    scanArea_ = addScanArea(tr("Scan a barcode anywhere on this screen"));

    // Every count is shown: a tap above, a sale or refund stored, the background upload after each tick.
    connect(&unsentSales_, &UnsentSales::countChanged, this, &SalesAppBar::showUnsentCount);
    // Called once here so the button shows a count from the start instead of staying blank until
    // the first change.
    showUnsentCount();
}

void SalesAppBar::showScannedCode(const QString& code) {
    scanArea_->setText(code);
}

void SalesAppBar::showUnsentCount() {
    unsent_->setText(tr("Tap to Check Transactions in queue  ") + QString::number(unsentSales_.count()));
}
