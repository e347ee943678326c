#pragma once

#include "models/FilterData.h"
#include "models/ProductModel.h"
#include "models/ProductTile.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class CartProvider;
class ProductGridView;
class QLineEdit;
class QStackedWidget;
class QToolButton;

// The left half of the selling screens: the search field with its buttons over the product grid (a spinner while
// products load). A tapped tile or a scanned code goes into the cart: the full catalogue record is read, a product
// with options opens the options popup first, a code that several products share shows those products. The tiles
// show how many of each product the cart holds. Used by the sales screen and the refund page.
//
// By keyboard alone: Enter in the search field adds the only product found; Down leads from the field into the
// grid, where the arrow keys move, Enter adds the focused tile and Up from the top row returns to the field.
class ProductPanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The search field's tool tip.
        QString searchToolTip;
        // The filter button (sales and product categories) and its key F3.
        bool filters = false;
        // A button placed first in the row of controls (the sales screen's saved orders); may be null.
        QWidget* leadingButton = nullptr;
    };

    ProductPanel(CartProvider& cart, Options options, QWidget* parent = nullptr);

    // A square glyph button of the touch size used in the screens' control rows; it never takes the focus.
    static QToolButton* toolButton(const QString& objectName, const QString& glyph, const QString& toolTip);

    ProductGridView* grid() const { return grid_; }
    QLineEdit* searchField() const { return search_; }
    FilterData& filter() { return filter_; }
    bool isLoading() const { return loading_; }
    // The spinner shows in place of the grid while loading is set.
    void setLoading(bool loading);

    // The whole catalogue (F5), with the search field emptied (the chosen categories stay); a failed read says
    // "Error fetching products: " and keeps the grid as it was.
    void loadAllProducts();
    // The products the search term and the chosen categories match.
    void loadFilteredProducts();
    // The products of a code several products share, for the cashier to pick from.
    void showProducts(QList<ProductTile> tiles);
    // Taps the one product shown; false (and nothing added) unless exactly one is shown.
    bool pickOnlyProduct();
    // Takes a code delivered by the scanner into the cart (or shows why not).
    void takeScannedCode(const QString& code);
    QCoro::Task<void> openFilterDialog();

    // The panel's keys on screen: F2 search, F5 all products and, with filters, F3 the filter dialog.
    void installKeys(QWidget* screen, Qt::ShortcutContext context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onProductTapped(const ProductTile& tile);
    void addToCart(const ProductModel& product, double quantity);
    QCoro::Task<void> openOptions(ProductModel product);

    CartProvider& cart_;
    Options options_;
    FilterData filter_;
    bool loading_ = false;
    QLineEdit* search_ = nullptr;
    QStackedWidget* gridStack_ = nullptr;
    ProductGridView* grid_ = nullptr;
};
