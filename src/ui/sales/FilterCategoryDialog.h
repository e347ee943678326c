#pragma once

#include "selling/ProductCatalogue.h"

#include <QDialog>
#include <functional>

class QTabWidget;

// The tune dialog of the sales screen: tab "Filters" lists the sales categories (five per row), tab "Categories"
// the product categories as coloured cards (six per row). Choosing an entry hands it to its callback and closes
// the dialog; "Close" changes nothing.
class FilterCategoryDialog : public QDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString&)>;

    FilterCategoryDialog(ProductCatalogue catalogue, const QString& selectedSalesCategory, Callback onSalesCategory,
                         Callback onCategory, QWidget* parent = nullptr);

    const QString& selectedSalesCategory() const { return selected_; }

private:
    ProductCatalogue catalogue_;
    QWidget* buildFiltersTab();
    QWidget* buildCategoriesTab();

    QString selected_;
    Callback onSalesCategory_;
    Callback onCategory_;
    QTabWidget* tabs_;
};
