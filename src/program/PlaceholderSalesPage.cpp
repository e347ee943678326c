/*
 * Builds a blank page whose only content is a blue "Sales" title bar at the top.
 */
#include "program/PlaceholderSalesPage.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderSalesPage::PlaceholderSalesPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("salesPage"));
    auto* title = new QLabel(QStringLiteral("Sales"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("background: #2196F3; color: white; font-size: 20pt; font-weight: 600; "
                                        "padding: 16px 24px;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    // The stretch takes the leftover height, keeping the title pinned to the top.
    layout->addStretch();
}
