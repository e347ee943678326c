/*
 * The product side of the sales screen: tool buttons and a search field above a stack showing
 * either the product grid or a spinner. Search text and filter choices go into filter_, whose
 * changed signal reloads the grid from the catalogue; the refresh button and F5 load every product
 * instead. A tapped tile is looked up again in the catalogue and either opens the options popup or
 * goes straight into the cart. Scanned codes go through the catalogue's scan and end in the cart,
 * a choice of tiles or a message. Errors appear as snack bars rather than being thrown on.
 */
#include "ui/sales/ProductPanel.h"

#include "app/ErrorHandlers.h"
#include "app/GuardedTask.h"
#include "common/Log.h"
#include "selling/CartProvider.h"
#include "selling/ProductCatalogue.h"
#include "ui/common/Feedback.h"
#include "ui/common/ProcessingDialog.h"
#include "ui/common/TouchControls.h"
#include "ui/sales/FilterCategoryDialog.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/ProductOptionsDialog.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString exceptionText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString fetchError(const std::exception& e) {
    return QCoreApplication::translate("ProductPanel", "Error fetching products: ") + exceptionText(e);
}

} // namespace

// The extra role property lets styling tell the panel's tool buttons apart from other touch
// buttons.
QToolButton* ProductPanel::toolButton(const QString& objectName, const QString& glyph, const QString& toolTip) {
    QToolButton* button = touchToolButton(objectName, glyph, toolTip);
    button->setProperty("role", QStringLiteral("panelTool"));
    return button;
}

ProductPanel::ProductPanel(CartProvider& cart, Options options, QWidget* parent)
    : QWidget(parent), cart_(cart), options_(std::move(options)) {
    setObjectName(QStringLiteral("productPanel"));
    QVBoxLayout* layout = panelColumn(this);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    // The caller's optional button comes first, at the left of the row.
    if (options_.leadingButton)
        controls->addWidget(options_.leadingButton);
    if (options_.filters) {
        auto* tune =
            toolButton(QStringLiteral("filterButton"), QStringLiteral("\u2699"), tr("Filters and categories (F3)"));
        connect(tune, &QToolButton::clicked, this,
                [this] { startGuarded(openFilterDialog(), QStringLiteral("filters")); });
        controls->addWidget(tune);
    }
    auto* refresh = toolButton(QStringLiteral("refreshButton"), QStringLiteral("\u21BB"), tr("Show all products (F5)"));
    connect(refresh, &QToolButton::clicked, this, &ProductPanel::loadAllProducts);
    controls->addWidget(refresh);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(tr("Search..."));
    search_->setToolTip(options_.searchToolTip);
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(48);
    // Each keystroke updates the search term; any reload follows from filter_'s changed signal,
    // connected at the end of the constructor.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { filter_.updateSearchTerm(text); });
    // Enter in the search field taps the product only when exactly one is shown.
    connect(search_, &QLineEdit::returnPressed, this, &ProductPanel::pickOnlyProduct);
    // The panel watches the field's key presses so that Down can move the focus into the grid.
    search_->installEventFilter(this);
    controls->addWidget(search_, 1);
    layout->addLayout(controls);

    gridStack_ = new QStackedWidget;
    grid_ = new ProductGridView;
    connect(grid_, &ProductGridView::productTapped, this, &ProductPanel::onProductTapped);
    // The field is the receiver, so the connection ends when the field is destroyed.
    connect(grid_, &ProductGridView::leftUpwards, search_, [this] { search_->setFocus(Qt::BacktabFocusReason); });
    gridStack_->addWidget(grid_);
    auto* spinnerPage = new QWidget;
    spinnerPage->setObjectName(QStringLiteral("loadingIndicator"));
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addStretch();
    spinnerLayout->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
    spinnerLayout->addStretch();
    // The spinner is page 1 of the stack and the grid page 0, the indexes setLoading switches
    // between.
    gridStack_->addWidget(spinnerPage);
    layout->addWidget(gridStack_, 1);

    grid_->gridModel()->setCartQuantityLookup([this](const QString& code) { return cart_.quantityInCart(code); });
    connect(&cart_, &CartProvider::changed, this, [this] { grid_->gridModel()->refreshCartQuantities(); });
    connect(&filter_, &FilterData::changed, this, &ProductPanel::loadFilteredProducts);
}

void ProductPanel::installKeys(QWidget* screen, Qt::ShortcutContext context) {
    auto add = [&](Qt::Key key, auto slot) {
        // Each shortcut is parented to the given screen, and the context decides when it fires.
        auto* shortcut = new QShortcut(QKeySequence(key), screen);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(Qt::Key_F2, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    if (options_.filters)
        add(Qt::Key_F3, [this] { startGuarded(openFilterDialog(), QStringLiteral("filters")); });
    add(Qt::Key_F5, [this] { loadAllProducts(); });
}

bool ProductPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Down without modifiers is consumed only when the grid had a product to focus; otherwise
        // the field handles the key as usual.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && grid_->enterFromAbove())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- products

void ProductPanel::setLoading(bool loading) {
    loading_ = loading;
    gridStack_->setCurrentIndex(loading ? 1 : 0);
}

void ProductPanel::loadAllProducts() {
    {
        // The old search text would no longer describe the grid; emptying it must not load the filtered products.
        const QSignalBlocker quiet(filter_);
        search_->clear();
    }
    // The state found on entry is restored rather than false, so a load made while the spinner is
    // already up leaves it up.
    const bool wasLoading = loading_;
    setLoading(true);
    try {
        grid_->showPages(ProductCatalogue::of(cart_).allProducts());
    } catch (const std::exception& e) {
        // showPages throws before replacing anything, so on failure the grid keeps the tiles it
        // showed.
        showCustomSnackBar(this, fetchError(e));
    }
    setLoading(wasLoading);
}

void ProductPanel::loadFilteredProducts() {
    const bool wasLoading = loading_;
    setLoading(true);
    try {
        grid_->showPages(
            ProductCatalogue::of(cart_).filtered(filter_.searchTerm(), filter_.salesCategory(), filter_.category()));
    } catch (const std::exception& e) {
        showCustomSnackBar(this, fetchError(e));
    }
    setLoading(wasLoading);
}

void ProductPanel::showProducts(QList<ProductTile> tiles) {
    grid_->setProducts(std::move(tiles));
}

bool ProductPanel::pickOnlyProduct() {
    // With no product or several, Enter does nothing and the result is false.
    if (grid_->gridModel()->productCount() != 1)
        return false;
    grid_->tapProduct(0);
    return true;
}

void ProductPanel::onProductTapped(const ProductTile& tile) {
    // The grid holds only what its tiles show; the cart gets the full catalogue record.
    ProductModel product;
    try {
        // No product under the tile's code means it left the catalogue after the tiles were read.
        const std::optional<ProductModel> found = ProductCatalogue::of(cart_).product(tile.p_code);
        if (!found) {
            showCustomSnackBar(this, tr("%1 is no longer in the catalogue").arg(tile.p_name));
            return;
        }
        product = *found;
    } catch (const std::exception& e) {
        showCustomSnackBar(this, fetchError(e));
        return;
    }
    // Products with options first go through the popup, run as a guarded task named for error
    // reports.
    if (product.hasSalesOptions())
        startGuarded(openOptions(product), QStringLiteral("product options"));
    else
        addToCart(product, 0);
}

void ProductPanel::addToCart(const ProductModel& product, double quantity) {
    try {
        cart_.addToCart(product, quantity);
    } catch (const std::exception& e) {
        // The cart is unchanged; the cashier can tap or scan again.
        logError(QStringLiteral("addToCart ") + product.p_code + QStringLiteral(": ") + exceptionText(e),
                 currentStackTrace());
        showCustomSnackBar(this, tr("Could not add %1: %2").arg(product.p_name, exceptionText(e)));
    }
}

QCoro::Task<void> ProductPanel::openOptions(ProductModel product) {
    // The QPointer reads null if the dialog is destroyed while the task waits, for instance
    // together with the panel, and deleteLater is then skipped.
    QPointer<ProductOptionsDialog> dialog = new ProductOptionsDialog(product, cart_, this);
    dialog->open();
    // The task resumes when the popup closes by either accept or reject.
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<void> ProductPanel::openFilterDialog() {
    // Both callbacks write straight into filter_, so each choice in the dialog can reload the grid
    // through filter_'s changed signal.
    QPointer<FilterCategoryDialog> dialog = new FilterCategoryDialog(
        ProductCatalogue::of(cart_), filter_.salesCategory(),
        [this](const QString& name) { filter_.updateSalesCategory(name); },
        [this](const QString& code) { filter_.updateCategory(code); }, this);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

// ---------------------------------------------------------------- scanner

void ProductPanel::takeScannedCode(const QString& code) {
    cl(QStringLiteral("Scanned Barcode: ") + code);
    ScanOutcome outcome;
    try {
        // A failed scan is logged with a stack trace and shown, and nothing reaches the cart.
        outcome = ProductCatalogue::of(cart_).scan(code);
    } catch (const std::exception& e) {
        logError(QStringLiteral("scan ") + code + QStringLiteral(": ") + exceptionText(e), currentStackTrace());
        showCustomSnackBar(this, fetchError(e));
        return;
    }
    switch (outcome.action) {
    case ScanOutcome::Action::AddToCart:
        addToCart(outcome.product, outcome.quantity);
        break;
    case ScanOutcome::Action::ChooseProduct: {
        // The matching products replace the grid's tiles, so the cashier picks one of them by
        // tapping.
        QList<ProductTile> tiles;
        for (const ProductModel& p : outcome.products)
            tiles << ProductGridModel::tileOf(p);
        showProducts(std::move(tiles));
        break;
    }
    case ScanOutcome::Action::NotFound:
        showCustomSnackBar(this, outcome.message);
        break;
    // An ignored scan changes nothing on the screen.
    case ScanOutcome::Action::Ignore:
        break;
    }
}
