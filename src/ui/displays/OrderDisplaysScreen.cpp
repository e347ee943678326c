/*
 * Builds the screen that switches the order displays on or off. For both the kitchen page and the
 * customer page, it shows a card with the page's address as text and as a QR code. The screen
 * keeps a reference to OrderDisplays, which must outlive it, and holds no on/off state of its own.
 * The switch calls setEnabled, then showState reads enabled() back and redraws the switch and the
 * status line from it.
 */
#include "ui/displays/OrderDisplaysScreen.h"

#include "maintenance/OrderDisplays.h"
#include "printing/preview/QrCode.h"
#include "ui/common/Feedback.h"
#include "ui/common/ScreenAppBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

OrderDisplaysScreen::OrderDisplaysScreen(OrderDisplays& displays, QWidget* parent)
    : QWidget(parent), displays_(displays) {
    setObjectName(QStringLiteral("OrderDisplaysScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new ScreenAppBar(tr("Order Displays"), this);
    connect(bar, &ScreenAppBar::backRequested, this, [this] { ScreenAppBar::goBack(this); });
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(12);

    switch_ = new QCheckBox(tr("Show the cart and the paid orders on display screens"), content);
    switch_->setObjectName(QStringLiteral("displaysSwitch"));
    layout->addWidget(switch_);
    status_ = new QLabel(content);
    status_->setObjectName(QStringLiteral("displaysStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(24);
    // Both addresses are read once, here, so the cards keep the URLs from when the screen was
    // built; showState rereads only the kitchen host.
    cards->addWidget(pageCard(QStringLiteral("kitchen"), tr("Kitchen display"),
                              tr("Orders as they are paid; tap an order when it is done."), displays_.kitchenPage()));
    cards->addWidget(pageCard(QStringLiteral("customer"), tr("Customer display"),
                              tr("The current sale and its total, for the customer to see."),
                              displays_.customerPage()));
    cards->addStretch();
    layout->addLayout(cards);

    auto* note = new QLabel(tr("These addresses carry this till's display key: only a screen opened with "
                               "one of them can show the orders. Show them to your own tablets only."),
                            content);
    note->setObjectName(QStringLiteral("displaysNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    connect(switch_, &QCheckBox::toggled, this, &OrderDisplaysScreen::toggle);
    showState();
}

void OrderDisplaysScreen::keyPressEvent(QKeyEvent* event) {
    // Escape that the switch did not want goes back; a dialog's keys never arrive here.
    if (event->key() == Qt::Key_Escape && ScreenAppBar::goBack(this))
        return;
    // Reached when Escape is another key, or when goBack reported that it did not leave the
    // screen.
    QWidget::keyPressEvent(event);
}

QWidget* OrderDisplaysScreen::pageCard(const QString& objectName, const QString& title, const QString& text,
                                       const QUrl& url) {
    auto* card = new QWidget(this);
    card->setObjectName(objectName + QStringLiteral("Card"));
    // WA_StyledBackground lets the style sheet paint this plain QWidget's background through its
    // displayCard role.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setProperty("role", QStringLiteral("displayCard"));
    card->setMaximumWidth(460);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    auto* heading = new QLabel(title, card);
    heading->setProperty("role", QStringLiteral("subHeading"));
    layout->addWidget(heading);
    auto* description = new QLabel(text, card);
    description->setWordWrap(true);
    layout->addWidget(description);

    // The fully encoded form feeds the QR payload, the tool tip and the visible text alike, so
    // what is scanned matches what is shown.
    const QString address = url.toString(QUrl::FullyEncoded);
    auto* qr = new QLabel(card);
    qr->setObjectName(objectName + QStringLiteral("Qr"));
    const QImage code = qrcode::render(address.toUtf8(), qrScale, 1, 4);
    qr->setPixmap(QPixmap::fromImage(code.convertToFormat(QImage::Format_RGB32)));
    qr->setToolTip(address);
    layout->addWidget(qr, 0, Qt::AlignHCenter);

    auto* link = new QLabel(address, card);
    link->setObjectName(objectName + QStringLiteral("Address"));
    link->setTextFormat(Qt::PlainText);
    link->setWordWrap(true);
    // The address can be selected and copied by mouse or keyboard, but it is not a clickable link.
    link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    link->setProperty("role", QStringLiteral("displayAddress"));
    layout->addWidget(link);
    return card;
}

void OrderDisplaysScreen::toggle(bool on) {
    // setEnabled returns a message only on failure; showState then sets the switch to whatever
    // state the displays really have.
    if (const std::optional<QString> failure = displays_.setEnabled(on))
        showCustomSnackBar(this, *failure);
    showState();
}

void OrderDisplaysScreen::showState() {
    const bool on = displays_.enabled();
    // Blocks toggled while the switch is set from the real state, so this does not call toggle and
    // setEnabled again.
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(on);
    QString text = on ? tr("On: tablets on the shop's network open a display by scanning its code or "
                           "typing its address.")
                      : tr("Off: the till sends nothing to displays, and their pages open on this "
                           "computer only.");
    if (displays_.kitchenPage().host() == QLatin1String("127.0.0.1"))
        text += tr(" This computer has no network address now: connect it to the shop's network and open "
                   "this screen again.");
    status_->setText(text);
}
