#pragma once

#include <QWidget>

// The page a sign-in leads to until the sales screen is part of the program: a header titled "Sales".
class PlaceholderSalesPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderSalesPage(QWidget* parent = nullptr);
};
