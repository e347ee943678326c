/*
 * Assembles the sales screen from the app bar, a product panel taking two thirds of the width, a
 * cart panel taking one third, and a drawer of entries. The constructor wires the panels to the
 * shared CartProvider, installs window-wide function keys and a scan receiver, and queues start()
 * so the start-up flow runs once the screen exists. A drawer entry either starts one of the page's
 * own coroutines (sync, cash withdrawal, closing, logout) or calls an action registered through
 * setDrawerAction. These coroutines keep a QPointer to the page and check it after their awaits,
 * since the page can be deleted while a dialog or sync is running.
 */
#include "ui/sales/HomePage.h"

#include "app/AppContext.h"
#include "app/BackofficeSync.h"
#include "app/GuardedTask.h"
#include "app/Logout.h"
#include "app/StartUpFlow.h"
#include "selling/CartProvider.h"
#include "ui/common/Feedback.h"
#include "ui/common/Navigator.h"
#include "ui/common/Routes.h"
#include "ui/common/ScanReceiver.h"
#include "ui/sales/CartList.h"
#include "ui/sales/CartPanel.h"
#include "ui/sales/ProductPanel.h"
#include "ui/sales/SalesAppBar.h"
#include "ui/sales/SalesDrawer.h"
#include "ui/sales/SavedOrderActions.h"
#include "ui/sales/WaitDialogProgress.h"
#include "ui/sales/YesNoDialog.h"
#include "ui/till/TillDialogs.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The drawer's entries by the names they are known by; SalesDrawer shows them translated.
namespace Entry {
// QT_TRANSLATE_NOOP only marks the text for translation. The string kept here stays untranslated,
// so it works as a stable key for visibility, actions and the comparisons in onDrawerEntry.
const QString sale = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Sale"));
const QString printerSettings = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Printer Settings"));
const QString addCustomer = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Add Customer"));
const QString salesLog = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Sales log"));
const QString syncData = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Sync data"));
const QString withdrawCash = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Withdraw Cash"));
const QString teamSummary = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Team Summary"));
const QString refund = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Refund"));
const QString diagnostics = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Diagnostics"));
const QString checkForUpdates = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Check for Updates"));
const QString logout = QStringLiteral(QT_TRANSLATE_NOOP("SalesDrawer", "Logout"));
} // namespace Entry

} // namespace

const QStringList& HomePage::drawerEntries() {
    // The list is built once, on the first call, and its order is the order the drawer shows.
    static const QStringList entries{Entry::sale,        Entry::printerSettings, Entry::addCustomer, Entry::salesLog,
                                     Entry::syncData,    Entry::withdrawCash,    Entry::teamSummary, Entry::refund,
                                     Entry::diagnostics, Entry::checkForUpdates, Entry::logout};
    return entries;
}

HomePage::HomePage(AppContext& ctx, CartProvider& cart, ReceiptPrinter* printer, QWidget* parent)
    : QWidget(parent), ctx_(ctx), cart_(cart) {
    setObjectName(QStringLiteral("homePage"));
    // The screen itself holds the focus by default, so scanner digits reach no field by accident.
    setFocusPolicy(Qt::StrongFocus);
    // The saved-order actions set a loaded order's customer on the cart panel. cartPanel_ is only
    // created further down, so the callback must not run during construction.
    savedOrders_ = new SavedOrderActions(this, ctx_, cart_, printer, [this](const CustomerModel& customer) {
        cartPanel_->setCustomer(customer, customer.Cust_name);
    });

    appBar_ = new SalesAppBar(ctx_.unsentSales());
    connect(appBar_, &ScreenAppBar::menuRequested, this, &HomePage::openDrawer);
    products_ = new ProductPanel(cart_, {tr("Search products (F2)"), true, savedOrders_->savedOrdersButton()});
    cartPanel_ = new CartPanel(ctx_, cart_, printer, savedOrders_->saveOrderButton());
    cartPanel_->cartList()->setFocusReturn(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar_);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(14);
    body->addWidget(products_, 2);
    body->addWidget(cartPanel_, 1);
    layout->addLayout(body, 1);

    drawer_ = new SalesDrawer(drawerEntries(), this);
    // All entries start hidden and only the five the page handles itself are shown. The others
    // appear once setDrawerAction registers an action for them.
    for (const QString& entry : drawerEntries())
        drawer_->setEntryVisible(entry, false);
    for (const QString& entry : {Entry::sale, Entry::syncData, Entry::withdrawCash, Entry::teamSummary, Entry::logout})
        drawer_->setEntryVisible(entry, true);
    connect(drawer_, &SalesDrawer::entryChosen, this, &HomePage::onDrawerEntry);

    installShortcuts();

    // Scans reach this screen through the shared rule: never into a field or a dialog.
    new ScanReceiver(this, [this](const QString& code) { onCodeScanned(code); });

    // Start once the screen is in place, so the dialogs of the start have a window to sit on.
    QTimer::singleShot(0, this, [this] { startGuarded(start(), QStringLiteral("sales screen start")); });
}

HomePage::~HomePage() = default;

void HomePage::installShortcuts() {
    // Function keys work anywhere on the screen's window (not inside its dialogs, which have their own keys).
    products_->installKeys(this, Qt::WindowShortcut);
    cartPanel_->installKeys(this, Qt::WindowShortcut);
    // The slot parameter is generic so each shortcut can take its own lambda. Qt::WindowShortcut
    // lets the key fire anywhere in this page's window, but not inside a separate dialog window.
    auto add = [this](QKeySequence key, auto slot) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::Key_F9), [this] { openDrawer(); });
    // Escape leaves the search field, so the next scan does not land in it.
    add(QKeySequence(Qt::Key_Escape), [this] {
        // Escape first closes an open drawer; only when no drawer is shown does it pull focus back
        // to the page.
        if (drawer_->isVisible())
            closeDrawer();
        else
            setFocus();
    });
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A drawer that is already shown is opened again after the page's size changes, so its opening
    // runs against the new size.
    if (drawer_ && drawer_->isVisible())
        drawer_->open();
}

// ---------------------------------------------------------------- the panels' state, for callers and tests

ProductGridView* HomePage::grid() const {
    // These accessors forward to the panels, which hold the product and cart state. The page
    // itself keeps only started_, the last scan and the drawer actions.
    return products_->grid();
}

CartList* HomePage::cartList() const {
    return cartPanel_->cartList();
}

FilterData& HomePage::filter() {
    return products_->filter();
}

bool HomePage::isLoading() const {
    return products_->isLoading();
}

const std::optional<CustomerModel>& HomePage::currentCustomer() const {
    return cart_.selectedCustomer;
}

QString HomePage::customerLabel() const {
    return cartPanel_->customerLabel();
}

const QString& HomePage::currentPaymentType() const {
    return cartPanel_->currentPaymentType();
}

void HomePage::loadAllProducts() {
    products_->loadAllProducts();
}

void HomePage::loadFilteredProducts() {
    products_->loadFilteredProducts();
}

QCoro::Task<void> HomePage::checkout() {
    return cartPanel_->checkout();
}

QCoro::Task<void> HomePage::chooseCustomer() {
    return cartPanel_->chooseCustomer();
}

QCoro::Task<void> HomePage::openFilterDialog() {
    return products_->openFilterDialog();
}

QCoro::Task<void> HomePage::openPriceChange(int position) {
    return cartPanel_->openPriceChange(position);
}

void HomePage::onCodeScanned(const QString& code) {
    // The shared scan rule hands over only scans made while this screen is shown and no dialog is open.
    if (code.isEmpty())
        return;
    // The last code is kept for lastScannedCode() and shown in the app bar before the product
    // panel receives it.
    lastScannedCode_ = code;
    appBar_->showScannedCode(code);
    products_->takeScannedCode(code);
}

// ---------------------------------------------------------------- start

QCoro::Task<void> HomePage::start() {
    // The grid shows what the till has while the start-up flow runs; the flow says what to show next.
    products_->loadAllProducts();
    // Stored products load first, and then the loading state is set for the whole flow. The
    // handlers below reload the grid or clear that state as the flow reports.
    products_->setLoading(true);
    auto* flow = new StartUpFlow(ctx_, this);
    // A newly stored catalogue replaces what the grid showed from before the download.
    connect(flow, &StartUpFlow::catalogueStored, this, [this] { products_->loadAllProducts(); });
    // A failed download ends the loading state and shows the error in the message bar.
    connect(flow, &StartUpFlow::downloadFailed, this, [this](const QString& error) {
        products_->setLoading(false);
        showCustomSnackBar(this, error);
    });
    connect(flow, &StartUpFlow::tillClosed, this,
            [this] { startGuarded(showOpenCloseDialog(this, ctx_.tillSession()), QStringLiteral("till check")); });
    connect(flow, &StartUpFlow::finished, this, [this](bool ready) {
        // Only a ready till gets the default customer. Either way, loading ends, started_ becomes
        // true and startFinished is emitted.
        if (ready)
            cartPanel_->selectDefaultCustomer();
        products_->setLoading(false);
        started_ = true;
        emit startFinished();
    });
    // The progress object lives in the coroutine frame, so it stays valid for the whole awaited
    // run.
    WaitDialogProgress progress(this);
    co_await flow->run(progress);
}

QCoro::Task<bool> HomePage::syncFromBackoffice(BackofficeSyncSteps steps) {
    // The QPointer becomes null if the page is destroyed while the sync runs. In that case neither
    // the loading state nor the message bar is touched, and the result is false even if the sync
    // completed.
    QPointer<HomePage> self(this);
    WaitDialogProgress progress(this);
    const BackofficeSyncResult result = co_await syncWithBackoffice(ctx_, progress, std::move(steps), this);
    if (self && result.failed()) {
        products_->setLoading(false);
        showCustomSnackBar(this, result.error);
    }
    co_return self&& result.complete;
}

// ---------------------------------------------------------------- drawer

void HomePage::setDrawerAction(const QString& entry, std::function<void()> action) {
    // Registering an entry a second time replaces its action, and the entry is made visible either
    // way.
    drawerActions_.insert(entry, std::move(action));
    drawer_->setEntryVisible(entry, true);
}

void HomePage::openDrawer() {
    // The printer settings screen is a route of the program's navigator when the printing screens are part of it.
    const Navigator* navigator = Navigator::of(this);
    // The printer-settings action is added at most once. It needs no action already registered for
    // the entry and a navigator that knows the route; without a navigator the entry stays as it
    // was.
    if (!drawerActions_.contains(Entry::printerSettings) && navigator &&
        navigator->hasRoute(QString::fromLatin1(Routes::printSettings)))
        setDrawerAction(Entry::printerSettings, [this] {
            // The navigator is looked up again when the entry is chosen, not when the action is
            // made.
            if (Navigator* nav = Navigator::of(this))
                nav->pushNamed(QString::fromLatin1(Routes::printSettings));
        });
    drawer_->open();
}

void HomePage::closeDrawer() {
    drawer_->close();
    // Focus returns to the page so the next scan or key does not reach a field that was focused
    // before the drawer.
    setFocus();
}

void HomePage::onDrawerEntry(const QString& entry) {
    // The drawer closes before any entry runs, so the entry's dialogs open over the page. Sale
    // does nothing more, since this is the sale screen.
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
    if (!co_await askYesNo(this, tr("Confirm Sync"), tr("Are you sure you want to sync data?")))
        co_return;
    // The page may have been deleted while the confirmation was open, so it is checked before the
    // sync starts.
    if (!self)
        co_return;
    // A failed sync leaves the till able to sell, and customers added here and not yet uploaded are kept.
    const bool synced = co_await syncFromBackoffice({});
    if (self && synced)
        products_->loadAllProducts();
}

QCoro::Task<void> HomePage::withdrawCash() {
    QPointer<HomePage> self(this);
    if (!co_await askYesNo(this, tr("Confirm Withdraw Cash"),
                           tr("Are you sure you want to Withdraw Cash from Drawer?")))
        co_return;
    // The cash dialog works on the till session held by ctx_, and opens only if the page still
    // exists after the confirmation.
    if (self)
        co_await showCashWithdrawalDialog(this, ctx_.tillSession());
}

QCoro::Task<void> HomePage::teamSummary() {
    QPointer<HomePage> self(this);
    if (!co_await askYesNo(this, tr("Confirm Closing"), tr("Are you sure you want to Close Register?")))
        co_return;
    // Confirming the closing opens the closing-balance dialog for the same till session.
    if (self)
        co_await showClosingBalanceDialog(this, ctx_.tillSession());
}

QCoro::Task<void> HomePage::logout() {
    QPointer<HomePage> self(this);
    // Signing out empties the cart; the cashier is asked first when it holds a sale.
    if (const qsizetype lines = cart_.orderLines().size(); lines > 0) {
        const bool empty = co_await askYesNo(
            this, tr("Logout"), tr("The cart holds %1 line(s). Signing out empties it. Sign out?").arg(lines));
        if (!self || !empty)
            co_return;
    }
    // The cart is emptied before the sign-out is awaited.
    cart_.clearForSignOut();
    // The leading :: calls the free logout function; without it, the name would resolve to this
    // member.
    co_await ::logout(ctx_);
    if (!self)
        co_return;
    if (Navigator* navigator = Navigator::of(this)) {
        // pop() repeats until it returns false, leaving the bottom route for replaceNamed to swap
        // for sign-in. The page is deleted by that call, so nothing may touch it afterwards.
        while (navigator->pop()) {
        }
        navigator->replaceNamed(QString::fromLatin1(Routes::signIn)); // deletes this screen
    }
}
