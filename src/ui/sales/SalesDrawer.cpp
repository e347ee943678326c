/*
 * Provides a full-size overlay over its parent that dims everything behind it and holds a
 * fixed-width menu panel on the left, with one button per entry. Clicking a button only emits
 * entryChosen with the untranslated entry text. open() sizes the overlay to the parent, raises it
 * and moves focus to the first visible entry in the constructor's order. Escape, or a press on the
 * backdrop outside the panel, hides it again.
 */
#include "ui/sales/SalesDrawer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int panelWidth = 320;
}

// order_ keeps the given order, since buttons_ is a QMap and iterates sorted by entry text.
SalesDrawer::SalesDrawer(const QStringList& entries, QWidget* parent) : QWidget(parent), order_(entries) {
    setObjectName(QStringLiteral("drawer"));
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("drawerPanel"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);
    auto* header = new QLabel(tr("Menus"), panel_);
    header->setObjectName(QStringLiteral("drawerHeader"));
    layout->addWidget(header);
    // On a short till screen the entries scroll under the header instead of being squeezed; a focused entry is
    // scrolled into view.
    auto* scroll = new QScrollArea(panel_);
    scroll->setObjectName(QStringLiteral("drawerEntries"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("drawerList"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    for (const QString& entry : entries) {
        // Entries are known by their untranslated names; HomePage marks them for translation.
        auto* button = new QPushButton(tr(entry.toUtf8().constData()), list);
        // Example: the entry "Saved Orders" gives the button name "drawer_SavedOrders".
        button->setObjectName(buttonName(entry));
        button->setCursor(Qt::PointingHandCursor);
        // The entry is captured by value, so each button emits its own untranslated text.
        connect(button, &QPushButton::clicked, this, [this, entry] { emit entryChosen(entry); });
        listLayout->addWidget(button);
        buttons_.insert(entry, button);
    }
    listLayout->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    // Listens to focus changes across the whole application; the lambda runs only when the newly
    // focused widget lies inside the entry list, and the drawer as context object ends the
    // connection when the drawer is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [scroll, list](QWidget*, QWidget* now) {
        if (now && list->isAncestorOf(now))
            scroll->ensureWidgetVisible(now, 0, 0);
    });
    // The drawer stays hidden until open() is called.
    hide();
}

QString SalesDrawer::buttonName(const QString& entry) {
    QString name = entry;
    name.remove(QLatin1Char(' '));
    return QStringLiteral("drawer_") + name;
}

void SalesDrawer::setEntryVisible(const QString& entry, bool visible) {
    // Entries that were not passed to the constructor are ignored.
    if (QPushButton* button = buttons_.value(entry))
        button->setVisible(visible);
}

void SalesDrawer::open() {
    // Without a parent, the overlay keeps its current geometry.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // The panel takes the overlay's height, so this must follow the resize above.
    panel_->setGeometry(0, 0, panelWidth, height());
    show();
    raise();
    // The drawer takes focus first, so Escape still reaches it when every entry is hidden.
    setFocus();
    // Walks order_, not the sorted map, so the topmost visible entry gets focus; isHidden checks
    // the entry's own flag set through setEntryVisible.
    for (const QString& entry : std::as_const(order_)) {
        QPushButton* button = buttons_.value(entry);
        if (button && !button->isHidden()) {
            button->setFocus();
            break;
        }
    }
}

void SalesDrawer::close() {
    hide();
}

void SalesDrawer::mousePressEvent(QMouseEvent* event) {
    // Presses on the panel's own background reach here too, because the panel does not handle
    // them; the containment test keeps those from closing the drawer.
    if (!panel_->geometry().contains(event->position().toPoint()))
        close();
}

void SalesDrawer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter opens the highlighted entry, as in any menu (the arrow keys already move between entries); buttons
    // outside a dialog take only Space on their own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // If no entry has focus, Enter falls through to the base handler.
        for (QPushButton* button : std::as_const(buttons_))
            if (button->hasFocus()) {
                button->click();
                return;
            }
    }
    QWidget::keyPressEvent(event);
}

void SalesDrawer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the whole overlay with black at alpha 130; the panel paints its own styled background
    // on top.
    painter.fillRect(rect(), QColor(0, 0, 0, 130));
}
