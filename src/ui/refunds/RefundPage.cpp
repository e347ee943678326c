#include "ui/refunds/RefundPage.h"

#include "app/AppContext.h"
#include "app/CashierPrompts.h"
#include "app/ErrorHandlers.h"
#include "app/GuardedTask.h"
#include "common/FormatAmount.h"
#include "common/Log.h"
#include "selling/BarcodeLookup.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "store/ProductsRepository.h"
#include "ui/common/Feedback.h"
#include "ui/common/ProcessingDialog.h"
#include "ui/common/ScanReceiver.h"
#include "ui/common/ScreenAppBar.h"
#include "ui/sales/CartList.h"
#include "ui/sales/CustomerDialog.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/ProductOptionsDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString exceptionText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QToolButton* toolButton(const QString& objectName, const QString& glyph, const QString& toolTip) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(glyph);
    button->setToolTip(toolTip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(48, 48);
    button->setStyleSheet(QStringLiteral("QToolButton { font-size: 22px; border-radius: 6px; }"
                                         "QToolButton:hover { background: #2c3e50; }"));
    return button;
}

} // namespace

const QStringList& RefundPage::refundReasons() {
    static const QStringList reasons{
        QStringLiteral("Select Reason"),     QStringLiteral("Company Scrap"),     QStringLiteral("Customer Cancel"),
        QStringLiteral("Customer exchange"), QStringLiteral("Damage / Broken"),   QStringLiteral("Dead on Arrival"),
        QStringLiteral("Expired"),           QStringLiteral("Faulty / Defective"), QStringLiteral("Other Scrap"),
        QStringLiteral("Wrong Order")};
    return reasons;
}

RefundPage::RefundPage(AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer, QWidget* parent)
    : QWidget(parent), ctx_(ctx), cart_(cart), printer_(printer) {
    setObjectName(QStringLiteral("RefundPage"));
    // The page itself holds the focus, so scanner digits reach no field by accident.
    setFocusPolicy(Qt::StrongFocus);

    // A refund is paid back in cash or by card; a pay-later choice of the sales screen does not apply here.
    if (cart_.selectedPaymentType() != QLatin1String("CASH") && cart_.selectedPaymentType() != QLatin1String("CARD"))
        cart_.SetselectedPaymentType(QStringLiteral("CASH"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ScreenAppBar(QStringLiteral("Refund"));
    connect(bar, &ScreenAppBar::backRequested, this, [this] { ScreenAppBar::goBack(this); });
    scanArea_ = new QLabel(QStringLiteral("SCAN BARCODE"));
    scanArea_->setObjectName(QStringLiteral("scanArea"));
    scanArea_->setMinimumWidth(220);
    scanArea_->setAlignment(Qt::AlignCenter);
    scanArea_->setToolTip(tr("Scan a returned item anywhere on this screen"));
    scanArea_->setStyleSheet(QStringLiteral("background: #0d47a1; border: 2px dashed #90caf9; border-radius: 6px;"
                                            " font-size: 17px; font-weight: bold; padding: 6px 12px;"));
    bar->layout()->addWidget(scanArea_);
    layout->addWidget(bar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(14);
    body->addWidget(buildProductPanel(), 2);
    body->addWidget(buildRefundPanel(), 1);
    layout->addLayout(body, 1);

    installShortcuts();
    // Scans reach this page by the program's one scan rule: only while it is shown and no dialog is open.
    new ScanReceiver(this, [this](const QString& code) { onCodeScanned(code); });
    connect(&cart_, &CartProvider::changed, this, &RefundPage::onCartChanged);
    connect(&filter_, &FilterData::changed, this, [this] { loadProducts(filter_.searchTerm()); });
    onCartChanged();
    loadAllProducts();
}

QString RefundPage::customerLabel() const {
    return customerButton_->text();
}

// ---------------------------------------------------------------- layout

QWidget* RefundPage::buildProductPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("productPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* controls = new QHBoxLayout;
    auto* refresh = toolButton(QStringLiteral("refreshButton"), QStringLiteral("\u21BB"), tr("Show all products (F5)"));
    connect(refresh, &QToolButton::clicked, this, &RefundPage::loadAllProducts);
    controls->addWidget(refresh);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(QStringLiteral("Search..."));
    search_->setToolTip(tr("Search products (F2); Escape leaves the field"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(48);
    search_->setStyleSheet(QStringLiteral("QLineEdit { font-size: 18px; padding: 4px 12px; }"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { filter_.updateSearchTerm(text); });
    // Enter in the search field adds the only product found, so a returned item can be found and picked by keys.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (grid_->gridModel()->productCount() == 1)
            grid_->tapProduct(0);
    });
    controls->addWidget(search_, 1);
    layout->addLayout(controls);

    gridStack_ = new QStackedWidget;
    grid_ = new ProductGridView;
    connect(grid_, &ProductGridView::productTapped, this, &RefundPage::onProductTapped);
    gridStack_->addWidget(grid_);
    auto* spinnerPage = new QWidget;
    spinnerPage->setObjectName(QStringLiteral("loadingIndicator"));
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addStretch();
    spinnerLayout->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
    spinnerLayout->addStretch();
    gridStack_->addWidget(spinnerPage);
    layout->addWidget(gridStack_, 1);
    grid_->gridModel()->setCartQuantityLookup([this](const QString& code) { return cart_.quantityInCart(code); });
    return panel;
}

QWidget* RefundPage::buildRefundPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("refundPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    refundButton_ = new QPushButton;
    refundButton_->setObjectName(QStringLiteral("refundButton"));
    refundButton_->setToolTip(tr("Process Refund (F12)"));
    refundButton_->setFocusPolicy(Qt::NoFocus);
    refundButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: #c62828; border-radius: 10px; min-height: 116px; padding: 4px; }"
                       "QPushButton:hover { background: #d32f2f; }"
                       "QPushButton:disabled { background: #455a64; }"));
    auto* buttonLayout = new QVBoxLayout(refundButton_);
    buttonLayout->setSpacing(0);
    refundAmount_ = new QLabel;
    refundAmount_->setObjectName(QStringLiteral("refundAmount"));
    refundAmount_->setAlignment(Qt::AlignCenter);
    refundAmount_->setStyleSheet(QStringLiteral("color: white; font-size: 38px; font-weight: bold;"));
    refundAmount_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* caption = new QLabel(QStringLiteral("Process Refund"));
    caption->setObjectName(QStringLiteral("refundLabel"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold; letter-spacing: 1px;"));
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonLayout->addWidget(refundAmount_);
    buttonLayout->addWidget(caption);
    connect(refundButton_, &QPushButton::clicked, this,
            [this] { startGuarded(processRefund(), QStringLiteral("refund")); });
    layout->addWidget(refundButton_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    reason_ = new QComboBox;
    reason_->setObjectName(QStringLiteral("refundReasonCombo"));
    reason_->setToolTip(tr("Refund reason (F8)"));
    reason_->setFocusPolicy(Qt::NoFocus);
    reason_->setMinimumHeight(48);
    reason_->addItems(refundReasons());
    connect(reason_, &QComboBox::activated, this,
            [this](int index) { cart_.SetselectedRefundReason(reason_->itemText(index)); });
    row->addWidget(reason_, 1);
    customerButton_ = new QPushButton(QStringLiteral("Select Customer"));
    customerButton_->setObjectName(QStringLiteral("customerButton"));
    customerButton_->setToolTip(tr("Choose the customer (F7)"));
    customerButton_->setFocusPolicy(Qt::NoFocus);
    customerButton_->setMinimumHeight(48);
    connect(customerButton_, &QPushButton::clicked, this,
            [this] { startGuarded(chooseCustomer(), QStringLiteral("customer picker")); });
    row->addWidget(customerButton_, 1);
    layout->addLayout(row);

    paymentType_ = new QComboBox;
    paymentType_->setObjectName(QStringLiteral("paymentTypeCombo"));
    paymentType_->setToolTip(tr("Paid back in cash or by card (F6 switches)"));
    paymentType_->setFocusPolicy(Qt::NoFocus);
    paymentType_->setMinimumHeight(48);
    paymentType_->addItems({QStringLiteral("CASH"), QStringLiteral("CARD")});
    connect(paymentType_, &QComboBox::activated, this,
            [this](int index) { cart_.SetselectedPaymentType(paymentType_->itemText(index)); });
    layout->addWidget(paymentType_);

    cartList_ = new CartList(cart_, [this](QWidget* context) { return ctx_.prompts().authenticate(context); });
    layout->addWidget(cartList_, 1);
    return panel;
}

void RefundPage::installShortcuts() {
    auto add = [this](QKeySequence key, auto slot) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::Key_F2), [this] {
        search_->setFocus();
        search_->selectAll();
    });
    add(QKeySequence(Qt::Key_F5), [this] { loadAllProducts(); });
    add(QKeySequence(Qt::Key_F6), [this] {
        cart_.SetselectedPaymentType(paymentType_->currentIndex() == 0 ? QStringLiteral("CARD")
                                                                       : QStringLiteral("CASH"));
    });
    add(QKeySequence(Qt::Key_F7), [this] { startGuarded(chooseCustomer(), QStringLiteral("customer picker")); });
    add(QKeySequence(Qt::Key_F8), [this] { reason_->showPopup(); });
    add(QKeySequence(Qt::Key_F12), [this] { startGuarded(processRefund(), QStringLiteral("refund")); });
}

void RefundPage::keyPressEvent(QKeyEvent* event) {
    // Keys no field of the page wanted; a dialog's keys never arrive here.
    switch (event->key()) {
    case Qt::Key_Escape:
        // First out of the search field, then back to the sales screen.
        if (search_->hasFocus())
            setFocus();
        else
            ScreenAppBar::goBack(this);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the page itself is the refund button; Enter in the search field picks a product instead.
        if (hasFocus()) {
            startGuarded(processRefund(), QStringLiteral("refund"));
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- products

void RefundPage::setLoading(bool loading) {
    loading_ = loading;
    gridStack_->setCurrentIndex(loading ? 1 : 0);
}

void RefundPage::loadAllProducts() {
    loadProducts(QString());
}

void RefundPage::loadProducts(const QString& search) {
    setLoading(true);
    try {
        grid_->setProducts(search.isEmpty() ? ProductsRepository().getAllProductTiles()
                                            : ProductsRepository().findTilesWithFilters(search, {}, {}));
    } catch (const std::exception& e) {
        showCustomSnackBar(this, QStringLiteral("Error fetching products: ") + exceptionText(e));
    }
    setLoading(false);
}

void RefundPage::onProductTapped(const ProductTile& tile) {
    ProductModel product;
    try {
        const QList<QVariantMap> rows = ProductsRepository().findbyProductCode(tile.p_code);
        if (rows.isEmpty()) {
            showCustomSnackBar(this, QStringLiteral("%1 is no longer in the catalogue").arg(tile.p_name));
            return;
        }
        product = ProductModel::fromMap(rows.first());
    } catch (const std::exception& e) {
        showCustomSnackBar(this, QStringLiteral("Error fetching products: ") + exceptionText(e));
        return;
    }
    if (!product.p_salesoptionName.isEmpty())
        startGuarded(openOptions(product), QStringLiteral("product options"));
    else
        addToCart(product, 0);
}

void RefundPage::addToCart(const ProductModel& product, double quantity) {
    try {
        cart_.addToCart(product, quantity);
    } catch (const std::exception& e) {
        logError(QStringLiteral("addToCart ") + product.p_code + QStringLiteral(": ") + exceptionText(e),
                 currentStackTrace());
        showCustomSnackBar(this, QStringLiteral("Could not add %1: %2").arg(product.p_name, exceptionText(e)));
    }
}

QCoro::Task<void> RefundPage::openOptions(ProductModel product) {
    QPointer<ProductOptionsDialog> dialog = new ProductOptionsDialog(product, cart_, this);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

void RefundPage::onCodeScanned(const QString& code) {
    if (code.isEmpty())
        return;
    scanArea_->setText(code);
    cl(QStringLiteral("Scanned Barcode: ") + code);
    ScanOutcome outcome;
    try {
        outcome = handleScannedCode(code);
    } catch (const std::exception& e) {
        logError(QStringLiteral("scan ") + code + QStringLiteral(": ") + exceptionText(e), currentStackTrace());
        showCustomSnackBar(this, QStringLiteral("Error fetching products: ") + exceptionText(e));
        return;
    }
    switch (outcome.action) {
    case ScanOutcome::Action::AddToCart:
        addToCart(outcome.product, outcome.quantity);
        break;
    case ScanOutcome::Action::ChooseProduct: {
        QList<ProductTile> tiles;
        for (const ProductModel& p : outcome.products)
            tiles << ProductGridModel::tileOf(p);
        grid_->setProducts(std::move(tiles));
        break;
    }
    case ScanOutcome::Action::NotFound:
        showCustomSnackBar(this, outcome.message);
        break;
    case ScanOutcome::Action::Ignore:
        break;
    }
}

// ---------------------------------------------------------------- cart side

void RefundPage::onCartChanged() {
    refundAmount_->setText(formatMoney(cart_.cartTotalAmount()));
    const int reason = reason_->findText(cart_.selectedRefundReason());
    reason_->setCurrentIndex(reason >= 0 ? reason : 0);
    const int type = paymentType_->findText(cart_.selectedPaymentType());
    if (type >= 0)
        paymentType_->setCurrentIndex(type);
    customerButton_->setText(cart_.selectedCustomer ? cart_.selectedCustomer->Cust_name
                                                    : QStringLiteral("Select Customer"));
    grid_->gridModel()->refreshCartQuantities();
}

QCoro::Task<void> RefundPage::chooseCustomer() {
    QPointer<RefundPage> self(this);
    QPointer<CustomerDialog> dialog = new CustomerDialog(cart_, this);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return;
    const std::optional<CustomerModel> chosen = dialog->chosen();
    dialog->deleteLater();
    // The picker has made it the cart's customer (the sales screen shows it too when the cashier goes back).
    if (self && chosen)
        customerButton_->setText(chosen->Cust_name);
}

QCoro::Task<void> RefundPage::processRefund() {
    if (refundRunning_ || cart_.isPaymentInProgress())
        co_return; // one refund at a time: no second PIN dialog, no double refund
    QPointer<RefundPage> self(this);
    auto finished = [&] {
        if (self) {
            refundRunning_ = false;
            refundButton_->setEnabled(true);
            emit refundFinished();
        }
    };
    if (const auto problem = refundProblem(cart_)) {
        showCustomSnackBar(this, *problem);
        finished();
        co_return;
    }
    if (cart_.orderLines().isEmpty()) {
        showCustomSnackBar(this, QStringLiteral("Please add the returned items"));
        finished();
        co_return;
    }
    refundRunning_ = true;
    refundButton_->setEnabled(false);
    paymentTypeCopy_ = cart_.selectedPaymentType();
    bool granted = false;
    try {
        granted = co_await ctx_.prompts().authenticate(this);
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("PIN dialog failed: ") + exceptionText(e));
    }
    if (!self)
        co_return;
    if (!granted) {
        showCustomSnackBar(this, QStringLiteral("Authentication failed"));
        finished();
        co_return;
    }
    try {
        co_await ProcessRefund(cart_, printer_);
    } catch (const std::exception& e) {
        // Nothing was stored; the lines are still in the cart for another try.
        logError(QStringLiteral("refund: ") + exceptionText(e), currentStackTrace());
        if (self)
            showCustomSnackBar(this, QStringLiteral("The refund was not stored: ") + exceptionText(e));
    }
    finished();
}
