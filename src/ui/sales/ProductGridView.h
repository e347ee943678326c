#pragma once

#include "models/ProductTile.h"
#include "selling/ProductCatalogue.h"
#include "ui/sales/TapGuard.h"

#include <QTableView>

class ProductGridModel;
class ProductTileDelegate;

// The product grid: four tiles per row, each twice as wide as high. A tap on a tile that the tap guard accepts
// is reported with the tile's product. A click never gives the grid the keyboard focus, so typing goes to the
// screen; the keyboard enters it only from the search field (enterFromAbove): the arrow keys then move between
// the tiles, Enter taps the focused tile and Up from the top row hands the focus back (leftUpwards).
class ProductGridView : public QTableView {
    Q_OBJECT
public:
    explicit ProductGridView(QWidget* parent = nullptr);

    ProductGridModel* gridModel() const { return model_; }
    TapGuard& tapGuard() { return tapGuard_; }

    // Replaces the products shown; the tiles start without remembered taps.
    void setProducts(QList<ProductTile> products);
    // Shows the products of pages: the first page now (a failure is thrown to the caller, and the grid keeps what
    // it showed), the others as the grid scrolls to its end.
    void showPages(ProductTilePages pages);

    // A tap at a product position, as a click on its tile would make it (tests and keyboard use).
    void tapProduct(int position);
    // Takes the keyboard focus on the first tile; false (and the focus stays) when no product is shown.
    bool enterFromAbove();

signals:
    void productTapped(const ProductTile& product);
    // Up was pressed on the top row.
    void leftUpwards();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString&) override {}

private:
    void onClicked(const QModelIndex& index);
    void updateTileHeight();

    ProductGridModel* model_;
    ProductTileDelegate* delegate_;
    TapGuard tapGuard_;
};
