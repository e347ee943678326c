/*
 * A table view over ProductGridModel that draws its tiles with ProductTileDelegate and turns off
 * headers, grid lines, selection and editing. Row heights are fixed and derived from the viewport
 * width. Clicks, Enter on the current cell and tapProduct all go through onClicked, which reports
 * a tile only when it holds a product and the tap guard accepts its code. Each resize picks the
 * column count and the row height again.
 */
#include "ui/sales/ProductGridView.h"

#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductTileDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>

ProductGridView::ProductGridView(QWidget* parent)
    : QTableView(parent), model_(new ProductGridModel(this)), delegate_(new ProductTileDelegate(this)) {
    setObjectName(QStringLiteral("productGrid"));
    setModel(model_);
    setItemDelegate(delegate_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With NoFocus a click never moves the focus here; only enterFromAbove sets it, through
    // setFocus.
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    connect(this, &QAbstractItemView::clicked, this, &ProductGridView::onClicked);
    updateTileHeight();
}

void ProductGridView::setProducts(QList<ProductTile> products) {
    tapGuard_.reset();
    model_->setProducts(std::move(products));
    scrollToTop();
}

void ProductGridView::showPages(ProductTilePages pages) {
    // Enough for the screen and a few rows to scroll, without reading what nobody looks at.
    QList<ProductTile> first = pages.next(ProductGridModel::pageSize);
    ProductGridModel::MoreTiles more;
    if (!pages.atEnd())
        more = [pages](int count) mutable { return pages.next(count); };
    tapGuard_.reset();
    model_->setProducts(std::move(first), std::move(more));
    scrollToTop();
}

void ProductGridView::tapProduct(int position) {
    onClicked(model_->indexOfProduct(position));
}

bool ProductGridView::enterFromAbove() {
    const QModelIndex first = model_->indexOfProduct(0);
    if (!model_->productAt(first))
        return false;
    setFocus(Qt::TabFocusReason);
    setCurrentIndex(first);
    return true;
}

void ProductGridView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with Shift, Ctrl or another modifier falls through to the table's own handling.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            onClicked(currentIndex());
            return;
        }
        break;
    case Qt::Key_Up:
        // An invalid current index has row -1, so Up with nothing current also hands the focus
        // back.
        if (currentIndex().row() <= 0) {
            emit leftUpwards();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex ProductGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The cells after the last product are empty: the focus stays on a tile.
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    return model_->productAt(next) ? next : currentIndex();
}

void ProductGridView::onClicked(const QModelIndex& index) {
    const ProductTile* product = model_->productAt(index);
    // An index without a product, such as an empty cell or an invalid current index, reports
    // nothing.
    if (!product || !tapGuard_.accept(product->p_code))
        return;
    emit productTapped(*product);
}

void ProductGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    updateTileHeight();
}

void ProductGridView::updateTileHeight() {
    // Four tiles per row where there is room; fewer on a narrow till screen, so names stay readable.
    const int width = viewport()->width();
    // At a width of 800, 4 columns; at 600, 3; at 400, 2. A width of 0 or less, as before the
    // first layout, keeps the default of 4.
    model_->setColumns(width >= 760 || width <= 0 ? ProductGridModel::defaultColumnCount : width >= 480 ? 3 : 2);
    const int tileWidth = qMax(1, width / model_->columns());
    // Rows are half as high as a tile is wide, and at least 40 pixels: 800 / 4 = 200 pixels wide
    // gives 100-pixel rows.
    verticalHeader()->setDefaultSectionSize(qMax(40, tileWidth / 2));
}
