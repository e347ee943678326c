/*
 * Builds a modal popup for one product: a header with its name, unit price, tax rate, discount and
 * the buttons, then a scrolling grid of cards, one per option product and four to a row.
 * initializeItems reads the options from the catalogue into options_ and rebuildCards makes a card
 * for each. The plus and minus buttons change options_ through updateQty, and refreshCard rewrites
 * only that card's price and quantity labels. saveSelection appends the options above zero to a
 * copy of the product and adds that copy to the cart, closing the popup only when the cart takes
 * it.
 */
#include "ui/sales/ProductOptionsDialog.h"

#include "common/FormatAmount.h"
#include "common/Log.h"
#include "common/Money.h"
#include "selling/CartProvider.h"
#include "selling/PriceFigures.h"
#include "selling/ProductCatalogue.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Shared by rebuildCards and refreshCard, which both put option i at row i / 4, column i % 4.
constexpr int cardsPerRow = 4;

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}
} // namespace

ProductOptionsDialog::ProductOptionsDialog(const ProductModel& product, CartProvider& cart, QWidget* parent)
    : QDialog(parent), product_(product), cart_(cart) {
    setObjectName(QStringLiteral("productOptionsDialog"));
    setWindowTitle(product.p_name);
    setModal(true);
    resize(960, 560);
    buildHeader();
    initializeItems();
}

void ProductOptionsDialog::buildHeader() {
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->setSpacing(18);

    // The label is rich text because of the bold tags, so the product name is escaped first.
    auto* name = new QLabel(tr("Product Name: <b>%1</b>").arg(product_.p_name.toHtmlEscaped()));
    name->setObjectName(QStringLiteral("optionsProductName"));
    header->addWidget(name);
    auto addInfo = [&](const char* objectName, const QString& text) {
        auto* label = new QLabel(text);
        label->setObjectName(QLatin1String(objectName));
        header->addWidget(label);
    };
    // The tax rate and discount below are percentages but are formatted with formatMoney too.
    addInfo("optionsUnitPrice", tr("Unit Price: $") + formatMoney(product_.p_price));
    addInfo("optionsTaxRate", tr("Tax Rate: ") + formatMoney(product_.p_Taxamount) + QStringLiteral("%"));
    addInfo("optionsDiscount", tr("Discount: ") + formatMoney(product_.p_Discount) + QStringLiteral("%"));
    header->addStretch();
    // The product's details above, the buttons on a row of their own: the popup fits a 1024-pixel screen.
    layout->addLayout(header);
    header = new QHBoxLayout;
    header->addStretch();

    auto* clear = new QPushButton(tr("Clear Selections"));
    clear->setObjectName(QStringLiteral("clearSelectionsButton"));
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &ProductOptionsDialog::clearSelection);
    header->addWidget(clear);

    auto* add = new QPushButton(tr("Add to Cart"));
    add->setObjectName(QStringLiteral("addToCartButton"));
    // The other buttons turn autoDefault off, so Enter reaches this button even while one of them
    // has the focus.
    add->setDefault(true); // Enter adds
    add->setToolTip(tr("Add to Cart (Enter)"));
    connect(add, &QPushButton::clicked, this, &ProductOptionsDialog::saveSelection);
    header->addWidget(add);

    auto* close = new QPushButton(QStringLiteral("\u2715"));
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(tr("Close (Esc)"));
    close->setAutoDefault(false);
    close->setFixedWidth(44);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    // Plain text, so error messages placed here show literally rather than as markup.
    emptyLabel_ = new QLabel;
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setObjectName(QStringLiteral("optionsEmpty"));
    emptyLabel_->hide();
    contentLayout->addWidget(emptyLabel_);
    cards_ = new QGridLayout;
    cards_->setSpacing(10);
    contentLayout->addLayout(cards_);
    contentLayout->addStretch();
    scroll->setWidget(content);
    // The stretch factor 1 gives the scroll area all the height the header rows leave.
    layout->addWidget(scroll, 1);
}

void ProductOptionsDialog::initializeItems() {
    // The copy's additional items are emptied first, so saveSelection always starts from a fresh
    // list.
    product_.additionalItems.reset();
    // Cleared before the read, so a failed read leaves no cards from an earlier one.
    options_.clear();
    try {
        options_ = ProductCatalogue::of(cart_).salesOptions(product_);
        // A successful read hides an error shown by an earlier attempt.
        emptyLabel_->hide();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error reading options of %1: %2").arg(product_.p_code, QString::fromUtf8(e.what())));
        emptyLabel_->setText(tr("Error: ") + QString::fromUtf8(e.what()));
        emptyLabel_->show();
    }
    rebuildCards();
}

void ProductOptionsDialog::rebuildCards() {
    // takeAt(0) removes the first item each time until the layout is empty; both the card widget
    // and its layout item are deleted.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < options_.size(); ++i) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("optionCard_%1").arg(i));
        card->setProperty("role", QStringLiteral("optionCard"));
        auto* layout = new QVBoxLayout(card);
        auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(options_[i].p_name.toHtmlEscaped()));
        name->setObjectName(QStringLiteral("optionName"));
        name->setWordWrap(true);
        layout->addWidget(name);
        auto* price = new QLabel;
        price->setObjectName(QStringLiteral("optionPrice"));
        layout->addWidget(price);
        auto* row = new QHBoxLayout;
        auto* minus = new QPushButton(QStringLiteral("\u2212"));
        minus->setObjectName(QStringLiteral("optionMinus"));
        minus->setAutoDefault(false);
        auto* qty = new QLabel;
        qty->setObjectName(QStringLiteral("optionQty"));
        qty->setAlignment(Qt::AlignCenter);
        auto* plus = new QPushButton(QStringLiteral("+"));
        plus->setObjectName(QStringLiteral("optionPlus"));
        plus->setAutoDefault(false);
        // Touch-sized but narrow, so four cards fit a row on a 1024-pixel till screen.
        for (QPushButton* step : {minus, plus})
            step->setFixedSize(52, 44);
        // Each lambda keeps the card's position, which matches options_ because every replacement
        // of options_ goes through rebuildCards.
        connect(minus, &QPushButton::clicked, this, [this, i] { updateQty(i, -1); });
        connect(plus, &QPushButton::clicked, this, [this, i] { updateQty(i, +1); });
        row->addWidget(minus);
        row->addWidget(qty, 1);
        row->addWidget(plus);
        layout->addLayout(row);
        // With four cards to a row, option 5 goes to row 1, column 1.
        cards_->addWidget(card, i / cardsPerRow, i % cardsPerRow);
        refreshCard(i);
    }
}

void ProductOptionsDialog::refreshCard(int position) {
    // A position without a card, for example before the cards are built, changes nothing.
    QLayoutItem* item = cards_->itemAtPosition(position / cardsPerRow, position % cardsPerRow);
    if (!item || !item->widget())
        return;
    QWidget* card = item->widget();
    const ProductModel& option = options_[position];
    card->findChild<QLabel*>(QStringLiteral("optionPrice"))
        ->setText(tr("Price: $") + formatMoney(money::fromCents(optionCardCents(option))));
    // One decimal place, so a quantity of 2 shows as "2.0".
    card->findChild<QLabel*>(QStringLiteral("optionQty"))->setText(oneDecimal(option.p_Quantity));
}

void ProductOptionsDialog::updateQty(int position, double step) {
    if (position < 0 || position >= options_.size())
        return;
    // Clamped at zero: minus on an option at 0 leaves it at 0, and plus then makes it 1.
    options_[position].p_Quantity = qMax(0.0, options_[position].p_Quantity + step);
    refreshCard(position);
}

void ProductOptionsDialog::clearSelection() {
    for (int i = 0; i < options_.size(); ++i) {
        options_[i].p_Quantity = 0;
        refreshCard(i);
    }
}

void ProductOptionsDialog::saveSelection() {
    // Rebuilt on each attempt, so pressing "Add to Cart" again after a failed add does not repeat
    // options.
    chosen_.clear();
    for (const ProductModel& option : options_)
        if (option.p_Quantity > 0)
            chosen_.append(option);
    // The line is a copy, so product_ stays as it was read and each attempt starts from it.
    ProductModel line = product_;
    // initializeItems left the optional empty, so a list is created before the chosen options are
    // appended.
    if (!line.additionalItems)
        line.additionalItems = QList<ProductModel>{};
    line.additionalItems->append(chosen_);
    try {
        cart_.addToCart(line);
    } catch (const std::exception& e) {
        // The cart is unchanged; keep the popup open so the cashier can try again.
        diagnostic(QStringLiteral("Error adding %1 to the cart: %2").arg(line.p_code, QString::fromUtf8(e.what())));
        emptyLabel_->setText(tr("Error: ") + QString::fromUtf8(e.what()));
        emptyLabel_->show();
        return;
    }
    // Reached only after the cart accepted the line; a throwing add returns above with the popup
    // still open.
    accept();
}
