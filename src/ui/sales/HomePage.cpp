#include "ui/sales/HomePage.h"

#include "app/AppContext.h"
#include "app/BackofficeLink.h"
#include "app/CashierPrompts.h"
#include "app/ErrorHandlers.h"
#include "app/GuardedTask.h"
#include "backoffice/CatalogueDownload.h"
#include "backoffice/DirectoryDownload.h"
#include "common/FormatAmount.h"
#include "common/Log.h"
#include "common/Money.h"
#include "selling/BarcodeLookup.h"
#include "selling/CartProvider.h"
#include "selling/PaymentProcess.h"
#include "store/CustomerRepository.h"
#include "store/Preferences.h"
#include "store/ProductsRepository.h"
#include "store/SecretStore.h"
#include "till/TillSession.h"
#include "ui/checkout/Checkout.h"
#include "ui/common/ElidedPushButton.h"
#include "ui/common/Feedback.h"
#include "ui/common/Navigator.h"
#include "ui/common/ProcessingDialog.h"
#include "ui/common/Routes.h"
#include "ui/common/ScanReceiver.h"
#include "ui/sales/CartList.h"
#include "ui/sales/CustomerDialog.h"
#include "ui/sales/FilterCategoryDialog.h"
#include "ui/sales/ManualPriceChangeDialog.h"
#include "ui/sales/ProductGridModel.h"
#include "ui/sales/ProductGridView.h"
#include "ui/sales/ProductOptionsDialog.h"
#include "ui/sales/SalesDrawer.h"
#include "ui/sales/SavedOrderActions.h"
#include "ui/sales/WaitDialogProgress.h"
#include "ui/sales/YesNoDialog.h"
#include "ui/till/TillDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

namespace Entry {
const QString sale = QStringLiteral("Sale");
const QString printerSettings = QStringLiteral("Printer Settings");
const QString addCustomer = QStringLiteral("Add Customer");
const QString salesLog = QStringLiteral("Sales log");
const QString syncData = QStringLiteral("Sync data");
const QString withdrawCash = QStringLiteral("Withdraw Cash");
const QString teamSummary = QStringLiteral("Team Summary");
const QString refund = QStringLiteral("Refund");
const QString diagnostics = QStringLiteral("Diagnostics");
const QString checkForUpdates = QStringLiteral("Check for Updates");
const QString logout = QStringLiteral("Logout");
} // namespace Entry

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

const QStringList& HomePage::drawerEntries() {
    static const QStringList entries{Entry::sale,        Entry::printerSettings, Entry::addCustomer, Entry::salesLog,
                                     Entry::syncData,    Entry::withdrawCash,    Entry::teamSummary, Entry::refund,
                                     Entry::diagnostics, Entry::checkForUpdates, Entry::logout};
    return entries;
}

HomePage::HomePage(AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer, QWidget* parent)
    : QWidget(parent), ctx_(ctx), cart_(cart), printer_(printer) {
    setObjectName(QStringLiteral("homePage"));
    // The screen itself holds the focus by default, so scanner digits reach no field by accident.
    setFocusPolicy(Qt::StrongFocus);
    savedOrders_ = new SavedOrderActions(this, ctx_, cart_, printer_, [this](const CustomerModel& customer) {
        setCurrentCustomer(customer, customer.Cust_name);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());
    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(14);
    body->addWidget(buildProductPanel(), 2);
    body->addWidget(buildCartPanel(), 1);
    layout->addLayout(body, 1);

    drawer_ = new SalesDrawer(drawerEntries(), this);
    for (const QString& entry : drawerEntries())
        drawer_->setEntryVisible(entry, false);
    for (const QString& entry : {Entry::sale, Entry::syncData, Entry::withdrawCash, Entry::teamSummary, Entry::logout})
        drawer_->setEntryVisible(entry, true);
    connect(drawer_, &SalesDrawer::entryChosen, this, &HomePage::onDrawerEntry);

    installShortcuts();

    // Scans reach this screen through the shared rule: never into a field or a dialog.
    new ScanReceiver(this, [this](const QString& code) { onCodeScanned(code); });
    connect(&cart_, &CartProvider::changed, this, &HomePage::onCartChanged);
    connect(&cart_, &CartProvider::customerChanged, this, &HomePage::onCustomerChanged);
    connect(cartList_, &CartList::lineTapped, this,
            [this](int position) { startGuarded(openPriceChange(position), QStringLiteral("price change")); });

    onCartChanged();
    // Start once the screen is in place, so the dialogs of the start have a window to sit on.
    QTimer::singleShot(0, this, [this] { startGuarded(start(), QStringLiteral("sales screen start")); });
}

HomePage::~HomePage() = default;

// ---------------------------------------------------------------- layout

QWidget* HomePage::buildAppBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#appBar { background: #1565c0; } #appBar QLabel { color: white; }"));
    bar->setFixedHeight(64);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 16, 0);
    layout->setSpacing(12);

    auto* menu = toolButton(QStringLiteral("menuButton"), QStringLiteral("\u2630"), tr("Menu (F9)"));
    menu->setStyleSheet(menu->styleSheet() + QStringLiteral("QToolButton { color: white; }"));
    connect(menu, &QToolButton::clicked, this, &HomePage::openDrawer);
    layout->addWidget(menu);

    auto* title = new QLabel(tr("Sales"));
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    layout->addWidget(title);
    layout->addStretch();

    unsent_ = new QPushButton;
    unsent_->setObjectName(QStringLiteral("unsentIndicator"));
    unsent_->setFocusPolicy(Qt::NoFocus);
    unsent_->setToolTip(tr("Count the sales still waiting for upload"));
    unsent_->setStyleSheet(QStringLiteral("QPushButton { background: #0d47a1; color: white; font-size: 15px;"
                                          " padding: 8px 14px; border-radius: 6px; }"
                                          "QPushButton:hover { background: #1976d2; }"));
    connect(unsent_, &QPushButton::clicked, this, [this] {
        try {
            cart_.updateUnsentInvoiceCount();
        } catch (const std::exception& e) {
            diagnostic(QStringLiteral("Error counting unsent transactions: ") + exceptionText(e));
        }
    });
    layout->addWidget(unsent_);

    auto* help = toolButton(QStringLiteral("helpButton"), QStringLiteral("?"), tr("Help"));
    help->setStyleSheet(help->styleSheet() + QStringLiteral("QToolButton { color: white; font-weight: bold; }"));
    layout->addWidget(help);

    scanArea_ = new QLabel(QStringLiteral("SCAN BARCODE"));
    scanArea_->setObjectName(QStringLiteral("scanArea"));
    scanArea_->setMinimumWidth(220);
    scanArea_->setAlignment(Qt::AlignCenter);
    scanArea_->setToolTip(tr("Scan a barcode anywhere on this screen"));
    scanArea_->setStyleSheet(QStringLiteral("background: #0d47a1; border: 2px dashed #90caf9; border-radius: 6px;"
                                            " font-size: 17px; font-weight: bold; padding: 6px 12px;"));
    layout->addWidget(scanArea_);
    return bar;
}

QWidget* HomePage::buildProductPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("productPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(savedOrders_->savedOrdersButton());
    auto* tune =
        toolButton(QStringLiteral("filterButton"), QStringLiteral("\u2699"), tr("Filters and categories (F3)"));
    connect(tune, &QToolButton::clicked, this, [this] { startGuarded(openFilterDialog(), QStringLiteral("filters")); });
    controls->addWidget(tune);
    auto* refresh = toolButton(QStringLiteral("refreshButton"), QStringLiteral("\u21BB"), tr("Show all products (F5)"));
    connect(refresh, &QToolButton::clicked, this, &HomePage::loadAllProducts);
    controls->addWidget(refresh);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(QStringLiteral("Search..."));
    search_->setToolTip(tr("Search products (F2)"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(48);
    search_->setStyleSheet(QStringLiteral("QLineEdit { font-size: 18px; padding: 4px 12px; }"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { filter_.updateSearchTerm(text); });
    controls->addWidget(search_, 1);
    layout->addLayout(controls);

    gridStack_ = new QStackedWidget;
    grid_ = new ProductGridView;
    connect(grid_, &ProductGridView::productTapped, this, &HomePage::onProductTapped);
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
    connect(&filter_, &FilterData::changed, this, &HomePage::loadFilteredProducts);
    return panel;
}

QWidget* HomePage::buildCartPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("cartPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    checkoutButton_ = new QPushButton;
    checkoutButton_->setObjectName(QStringLiteral("checkoutButton"));
    checkoutButton_->setToolTip(tr("Checkout (F12)"));
    checkoutButton_->setFocusPolicy(Qt::NoFocus);
    checkoutButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: #2e7d32; border-radius: 10px; min-height: 116px; padding: 4px; }"
                       "QPushButton:hover { background: #388e3c; }"
                       "QPushButton:disabled { background: #455a64; }"));
    auto* checkoutLayout = new QVBoxLayout(checkoutButton_);
    checkoutLayout->setSpacing(0);
    checkoutAmount_ = new QLabel;
    checkoutAmount_->setObjectName(QStringLiteral("checkoutAmount"));
    checkoutAmount_->setAlignment(Qt::AlignCenter);
    checkoutAmount_->setStyleSheet(QStringLiteral("color: white; font-size: 38px; font-weight: bold;"));
    checkoutAmount_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* checkoutText = new QLabel(QStringLiteral("CHECKOUT"));
    checkoutText->setObjectName(QStringLiteral("checkoutLabel"));
    checkoutText->setAlignment(Qt::AlignCenter);
    checkoutText->setStyleSheet(
        QStringLiteral("color: white; font-size: 18px; font-weight: bold; letter-spacing: 2px;"));
    checkoutText->setAttribute(Qt::WA_TransparentForMouseEvents);
    checkoutLayout->addWidget(checkoutAmount_);
    checkoutLayout->addWidget(checkoutText);
    connect(checkoutButton_, &QPushButton::clicked, this,
            [this] { startGuarded(checkout(), QStringLiteral("checkout")); });
    layout->addWidget(checkoutButton_);

    // The change to hand back after a cash sale, big enough to read across the counter; it goes once the next
    // item is added.
    changeDue_ = new QLabel;
    changeDue_->setObjectName(QStringLiteral("changeDue"));
    changeDue_->setAlignment(Qt::AlignCenter);
    changeDue_->setStyleSheet(QStringLiteral("background: #fff176; color: #1b1b1b; font-size: 30px; font-weight: bold;"
                                             " border-radius: 8px; padding: 6px;"));
    changeDue_->hide();
    layout->addWidget(changeDue_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    paymentType_ = new QComboBox;
    paymentType_->setObjectName(QStringLiteral("paymentTypeCombo"));
    paymentType_->setToolTip(tr("Payment type (F6 switches)"));
    paymentType_->setFocusPolicy(Qt::NoFocus);
    paymentType_->setMinimumHeight(48);
    paymentType_->addItem(QStringLiteral("CASH"), QStringLiteral("CASH"));
    paymentType_->addItem(QStringLiteral("CARD"), QStringLiteral("CARD"));
    paymentType_->addItem(QStringLiteral("Pay Later"), QStringLiteral("PayLater"));
    connect(paymentType_, &QComboBox::activated, this,
            [this](int index) { cart_.SetselectedPaymentType(paymentType_->itemData(index).toString()); });
    row->addWidget(paymentType_, 1);

    customerButton_ = new ElidedPushButton(customerLabel_);
    customerButton_->setObjectName(QStringLiteral("customerButton"));
    customerButton_->setToolTip(tr("Choose the customer (F7)"));
    customerButton_->setFocusPolicy(Qt::NoFocus);
    customerButton_->setMinimumHeight(48);
    connect(customerButton_, &QPushButton::clicked, this,
            [this] { startGuarded(chooseCustomer(), QStringLiteral("customer picker")); });
    row->addWidget(savedOrders_->saveOrderButton(), 1);
    layout->addLayout(row);
    // The customer has a row of its own: a long name shortens with an ellipsis, never squeezes the others.
    layout->addWidget(customerButton_);

    cartList_ = new CartList(cart_, [this](QWidget* context) { return ctx_.prompts().authenticate(context); });
    cartList_->setToolTip(tr("Cart lines (F10)"));
    cartList_->setFocusReturn(this);
    layout->addWidget(cartList_, 1);
    return panel;
}

void HomePage::installShortcuts() {
    // Function keys work anywhere on the screen's window (not inside its dialogs, which have their own keys).
    auto add = [this](QKeySequence key, auto slot) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::Key_F2), [this] {
        search_->setFocus();
        search_->selectAll();
    });
    add(QKeySequence(Qt::Key_F3), [this] { startGuarded(openFilterDialog(), QStringLiteral("filters")); });
    add(QKeySequence(Qt::Key_F5), [this] { loadAllProducts(); });
    add(QKeySequence(Qt::Key_F6), [this] {
        const int next = (paymentType_->currentIndex() + 1) % paymentType_->count();
        cart_.SetselectedPaymentType(paymentType_->itemData(next).toString());
    });
    add(QKeySequence(Qt::Key_F7), [this] { startGuarded(chooseCustomer(), QStringLiteral("customer picker")); });
    add(QKeySequence(Qt::Key_F9), [this] { openDrawer(); });
    // The cart lines by keyboard: Up/Down move, Enter changes the line, Delete removes it (PIN), Escape leaves.
    add(QKeySequence(Qt::Key_F10), [this] { cartList_->focusLine(0); });
    add(QKeySequence(Qt::Key_F12), [this] { startGuarded(checkout(), QStringLiteral("checkout")); });
    // Escape leaves the search field, so the next scan does not land in it.
    add(QKeySequence(Qt::Key_Escape), [this] {
        if (drawer_->isVisible())
            closeDrawer();
        else
            setFocus();
    });
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (drawer_ && drawer_->isVisible())
        drawer_->open();
}

// ---------------------------------------------------------------- start

QCoro::Task<void> HomePage::start() {
    // The steps run one after the other on the UI thread; product reads are short, the downloads wait.
    QPointer<HomePage> self(this);
    loadAllProducts();
    copyCompanySettings();
    try {
        co_await firstStartCheck();
    } catch (...) {
        if (self) {
            started_ = true;
            emit startFinished();
        }
        throw;
    }
    if (!self)
        co_return;
    started_ = true;
    emit startFinished();
}

QCoro::Task<void> HomePage::firstStartCheck() {
    QPointer<HomePage> self(this);
    setLoading(true);
    int count = 0;
    try {
        count = ProductsRepository().getAllProductsCount();
    } catch (...) {
        setLoading(false);
        throw;
    }
    if (count > 0) {
        // The start has just loaded the grid; a second read of the same rows would show nothing new.
        copyCompanySettings();
    } else {
        try {
            BackofficeContext backoffice = backofficeContext(ctx_);
            {
                WaitDialogProgress progress(this);
                co_await downloadCatalogue(backoffice, progress);
            }
            if (!self)
                co_return;
            loadAllProducts();
            {
                WaitDialogProgress progress(this);
                co_await fetchAllCustomers(backoffice, progress);
            }
            if (!self)
                co_return;
            {
                WaitDialogProgress progress(this);
                co_await fetchAllCustomersContacts(backoffice, progress);
            }
            if (!self)
                co_return;
            {
                WaitDialogProgress progress(this);
                co_await fetchAllLocations(backoffice, progress);
            }
            if (!self)
                co_return;
        } catch (const std::exception& e) {
            if (self) {
                setLoading(false);
                showCustomSnackBar(this, exceptionText(e));
            }
            throw;
        }
    }
    startGuarded(tillCheck(), QStringLiteral("till check"));
    selectDefaultCustomer();
    setLoading(false);
}

QCoro::Task<void> HomePage::tillCheck() {
    if (TillSession(ctx_.preferences()).isTillOpen())
        co_return;
    co_await showOpenCloseDialog(this, ctx_.preferences());
}

void HomePage::selectDefaultCustomer() {
    // Only the four fields the sale needs are taken over.
    auto fromRow = [](const QVariantMap& row) {
        const CustomerModel full = CustomerModel::fromTableMap(row);
        CustomerModel customer;
        customer.Cust_name = full.Cust_name;
        customer.Cust_code = full.Cust_code;
        customer.isTaxExempt = full.isTaxExempt;
        customer.isSynced = full.isSynced;
        return customer;
    };
    CustomerRepository customers;
    const QList<QVariantMap> cash = customers.getCashCustomer();
    if (!cash.isEmpty()) {
        const CustomerModel customer = fromRow(cash.first());
        setCurrentCustomer(customer, customer.Cust_name);
        return;
    }
    const QList<QVariantMap> all = customers.getAllCustomers();
    if (!all.isEmpty())
        setCurrentCustomer(fromRow(all.first()), customerLabel_);
}

void HomePage::copyCompanySettings() {
    try {
        copyCompanyDetailsToPreferences(ctx_.preferences());
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error copying company settings: ") + exceptionText(e));
    }
}

// ---------------------------------------------------------------- products

void HomePage::setLoading(bool loading) {
    loading_ = loading;
    gridStack_->setCurrentIndex(loading ? 1 : 0);
}

void HomePage::setProducts(QList<ProductTile> products) {
    grid_->setProducts(std::move(products));
}

void HomePage::loadAllProducts() {
    const bool wasLoading = loading_;
    setLoading(true);
    try {
        grid_->showPages(ProductTilePager::allProducts());
    } catch (const std::exception& e) {
        showCustomSnackBar(this, QStringLiteral("Error fetching products: ") + exceptionText(e));
    }
    setLoading(wasLoading);
}

void HomePage::loadFilteredProducts() {
    const bool wasLoading = loading_;
    setLoading(true);
    try {
        grid_->showPages(ProductTilePager::filtered(filter_.searchTerm(), filter_.salesCategory(), filter_.category()));
    } catch (const std::exception& e) {
        showCustomSnackBar(this, QStringLiteral("Error fetching products: ") + exceptionText(e));
    }
    setLoading(wasLoading);
}

void HomePage::onProductTapped(const ProductTile& tile) {
    // The grid holds only what its tiles show; the cart gets the full catalogue record.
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

void HomePage::addToCart(const ProductModel& product, double quantity) {
    try {
        cart_.addToCart(product, quantity);
    } catch (const std::exception& e) {
        // The cart is unchanged; the cashier can tap again.
        logError(QStringLiteral("addToCart ") + product.p_code + QStringLiteral(": ") + exceptionText(e),
                 currentStackTrace());
        showCustomSnackBar(this, QStringLiteral("Could not add %1: %2").arg(product.p_name, exceptionText(e)));
    }
}

QCoro::Task<void> HomePage::openOptions(ProductModel product) {
    QPointer<ProductOptionsDialog> dialog = new ProductOptionsDialog(product, cart_, this);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<void> HomePage::openFilterDialog() {
    QPointer<FilterCategoryDialog> dialog = new FilterCategoryDialog(
        filter_.salesCategory(), [this](const QString& name) { filter_.updateSalesCategory(name); },
        [this](const QString& code) { filter_.updateCategory(code); }, this);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

// ---------------------------------------------------------------- cart side

void HomePage::onCartChanged() {
    checkoutAmount_->setText(formatMoney(cart_.cartTotalAmount()));
    const std::optional<qint64> change = cart_.lastChangeCents();
    changeDue_->setVisible(change.has_value());
    if (change)
        changeDue_->setText(QStringLiteral("Change ") + formatMoney(money::fromCents(*change)));
    const int index = paymentType_->findData(cart_.selectedPaymentType());
    if (index >= 0)
        paymentType_->setCurrentIndex(index);
    unsent_->setText(QStringLiteral("Tap to Check Transactions in queue  ") +
                     QString::number(cart_.unsentInvoiceCount()));
    grid_->gridModel()->refreshCartQuantities();
}

void HomePage::setCurrentCustomer(std::optional<CustomerModel> customer, const QString& label) {
    // The cart holds the sale's customer; the button shows the label chosen here.
    settingCustomer_ = true;
    cart_.setSelectedCustomer(std::move(customer));
    settingCustomer_ = false;
    customerLabel_ = label;
    customerButton_->setText(label);
}

const std::optional<CustomerModel>& HomePage::currentCustomer() const {
    return cart_.selectedCustomer;
}

void HomePage::onCustomerChanged() {
    // Another screen sharing the cart chose the customer: the button follows, so screen and sale agree.
    if (settingCustomer_)
        return;
    customerLabel_ = cart_.selectedCustomer ? cart_.selectedCustomer->Cust_name : QStringLiteral("Select Customer");
    customerButton_->setText(customerLabel_);
}

QCoro::Task<void> HomePage::chooseCustomer() {
    QPointer<HomePage> self(this);
    QPointer<CustomerDialog> dialog = new CustomerDialog(cart_, this);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return;
    const std::optional<CustomerModel> chosen = dialog->chosen();
    dialog->deleteLater();
    if (self && chosen)
        setCurrentCustomer(*chosen, chosen->Cust_name);
}

QCoro::Task<void> HomePage::checkout() {
    if (checkoutRunning_)
        co_return; // one checkout at a time: no second dialog, no double sale
    if (cart_.orderLines().isEmpty()) {
        showCustomSnackBar(this, QStringLiteral("The cart is empty"));
        co_return;
    }
    if (!cart_.selectedCustomer) {
        showCustomSnackBar(this, QStringLiteral("Please select customer"));
        co_return;
    }
    currentPaymentType_ = cart_.selectedPaymentType();
    QPointer<HomePage> self(this);
    checkoutRunning_ = true;
    checkoutButton_->setEnabled(false);
    auto done = [&] {
        if (self) {
            checkoutRunning_ = false;
            checkoutButton_->setEnabled(true);
        }
    };
    try {
        if (currentPaymentType_ == QStringLiteral("CASH")) {
            co_await runCashCheckout(this, cart_, printer_);
        } else if (currentPaymentType_ == QStringLiteral("PayLater")) {
            try {
                co_await ProcessPayment(cart_, printer_);
            } catch (const std::exception& e) {
                if (self)
                    showCustomSnackBar(this, exceptionText(e));
                throw;
            }
        } else if (currentPaymentType_ == QStringLiteral("CARD")) {
            co_await runCardCheckout(this, cart_, printer_);
        }
    } catch (...) {
        done();
        throw;
    }
    done();
}

QCoro::Task<void> HomePage::openPriceChange(int position) {
    if (position < 0 || position >= cart_.orderLines().size())
        co_return;
    QPointer<ManualPriceChangeDialog> dialog = new ManualPriceChangeDialog(
        position, cart_.orderLines().at(position), cart_,
        [this](QWidget* context) { return ctx_.prompts().authenticate(context); }, this);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

// ---------------------------------------------------------------- scanner

void HomePage::onCodeScanned(const QString& code) {
    // The shared scan rule hands over only scans made while this screen is shown and no dialog is open.
    if (code.isEmpty())
        return;
    lastScannedCode_ = code;
    scanArea_->setText(code);
    cl(QStringLiteral("Scanned Barcode: ") + code);
    ScanOutcome outcome;
    try {
        outcome = handleScannedCode(code);
    } catch (const std::exception& e) {
        logError(QStringLiteral("scan ") + code + QStringLiteral(": ") + exceptionText(e), currentStackTrace());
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
        setProducts(std::move(tiles));
        break;
    }
    case ScanOutcome::Action::NotFound:
        showCustomSnackBar(this, outcome.message);
        break;
    case ScanOutcome::Action::Ignore:
        break;
    }
}

// ---------------------------------------------------------------- drawer

void HomePage::setDrawerAction(const QString& entry, std::function<void()> action) {
    drawerActions_.insert(entry, std::move(action));
    drawer_->setEntryVisible(entry, true);
}

void HomePage::openDrawer() {
    // The printer settings screen is a route of the program's navigator when the printing screens are part of it.
    const Navigator* navigator = Navigator::of(this);
    if (!drawerActions_.contains(Entry::printerSettings) && navigator &&
        navigator->hasRoute(QString::fromLatin1(Routes::printSettings)))
        setDrawerAction(Entry::printerSettings, [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->pushNamed(QString::fromLatin1(Routes::printSettings));
        });
    drawer_->open();
}

void HomePage::closeDrawer() {
    drawer_->close();
    setFocus();
}

void HomePage::onDrawerEntry(const QString& entry) {
    closeDrawer();
    if (entry == Entry::sale)
        return;
    if (entry == Entry::syncData)
        startGuarded(syncData(), QStringLiteral("Sync data"));
    else if (entry == Entry::withdrawCash)
        startGuarded(withdrawCash(), QStringLiteral("Withdraw Cash"));
    else if (entry == Entry::teamSummary)
        startGuarded(teamSummary(), QStringLiteral("Team Summary"));
    else if (entry == Entry::logout)
        startGuarded(logout(), QStringLiteral("Logout"));
    else if (const auto action = drawerActions_.value(entry))
        action();
}

QCoro::Task<void> HomePage::syncData() {
    QPointer<HomePage> self(this);
    if (!co_await askYesNo(this, QStringLiteral("Confirm Sync"), QStringLiteral("Are you sure you want to sync data?")))
        co_return;
    if (!self)
        co_return;
    // The downloads replace the catalogue and the synced customers only once they have succeeded, so a failed
    // sync leaves the till able to sell, and customers added here and not yet uploaded are kept.
    try {
        BackofficeContext backoffice = backofficeContext(ctx_);
        {
            WaitDialogProgress progress(this);
            co_await downloadCatalogue(backoffice, progress);
        }
        if (!self)
            co_return;
        {
            WaitDialogProgress progress(this);
            co_await fetchAllCustomers(backoffice, progress);
        }
        if (!self)
            co_return;
        {
            WaitDialogProgress progress(this);
            co_await fetchAllCustomersContacts(backoffice, progress);
        }
    } catch (const std::exception& e) {
        if (self)
            showCustomSnackBar(this, exceptionText(e));
        throw;
    }
    if (self)
        loadAllProducts();
}

QCoro::Task<void> HomePage::withdrawCash() {
    QPointer<HomePage> self(this);
    if (!co_await askYesNo(this, QStringLiteral("Confirm Withdraw Cash"),
                           QStringLiteral("Are you sure you want to Withdraw Cash from Drawer?")))
        co_return;
    if (self)
        co_await showCashWithdrawalDialog(this, ctx_.preferences());
}

QCoro::Task<void> HomePage::teamSummary() {
    QPointer<HomePage> self(this);
    if (!co_await askYesNo(this, QStringLiteral("Confirm Closing"),
                           QStringLiteral("Are you sure you want to Close Register?")))
        co_return;
    if (self)
        co_await showClosingBalanceDialog(this, ctx_.preferences());
}

QCoro::Task<void> HomePage::logout() {
    QPointer<HomePage> self(this);
    ctx_.preferences().clear();
    ctx_.preferences().sync();
    // The API key is part of the signed-in account as well; the next sign-in stores it again.
    try {
        co_await ctx_.secrets().remove(QString::fromLatin1(PrefKeys::apikey));
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Logout: the API key could not be removed: ") + exceptionText(e));
    }
    if (!self)
        co_return;
    if (Navigator* navigator = Navigator::of(this)) {
        while (navigator->pop()) {
        }
        navigator->replaceNamed(QString::fromLatin1(Routes::signIn)); // deletes this screen
    }
}
