/*
 * Builds a modal picker with two tabs, each filled once in the constructor from the
 * ProductCatalogue: sales categories as checkable buttons and product categories as coloured
 * cards. Each tab reads its list inside a try block, so a failing read or an empty list gives a
 * centred message page instead of a grid, and one tab failing leaves the other intact. Clicking an
 * entry passes its value to the matching callback and accepts the dialog, while Close and Esc
 * reject it.
 */
#include "ui/sales/FilterCategoryDialog.h"

#include "common/Log.h"
#include "ui/common/Theme.h"
#include "ui/sales/ProductGridModel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Entries fill a grid row by row, with entry i at row i / columns and column i % columns. With 5
// columns, entry 7 lands in row 1, column 2.
constexpr int filterColumns = 5;
constexpr int categoryColumns = 6;

// A tab page: a message (error or "nothing found") or a scrolling grid of entries.
QWidget* messagePage(const QString& objectName, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    // Plain text keeps an error message or name that contains markup from being rendered as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The grid is handed back through the out-parameter so the caller can add entries to it. The
// returned scroll area is what goes into the tab.
QWidget* gridPage(const QString& objectName, QGridLayout** grid) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    *grid = new QGridLayout;
    (*grid)->setSpacing(10);
    outer->addLayout(*grid);
    // The stretch under the grid keeps a short list of rows at the top instead of spreading them
    // over the page.
    outer->addStretch();
    scroll->setWidget(content);
    return scroll;
}

QString errorText(const std::exception& e) {
    return QCoreApplication::translate("FilterCategoryDialog", "Error: ") + QString::fromUtf8(e.what());
}

} // namespace

FilterCategoryDialog::FilterCategoryDialog(ProductCatalogue catalogue, const QString& selectedSalesCategory,
                                           Callback onSalesCategory, Callback onCategory, QWidget* parent)
    : QDialog(parent), catalogue_(std::move(catalogue)), selected_(selectedSalesCategory),
      onSalesCategory_(std::move(onSalesCategory)), onCategory_(std::move(onCategory)) {
    setObjectName(QStringLiteral("filterCategoryDialog"));
    setWindowTitle(tr("Filters"));
    setModal(true);
    resize(1100, 620);

    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("filterTabs"));
    tabs_->addTab(buildFiltersTab(), tr("Filters"));
    tabs_->addTab(buildCategoriesTab(), tr("Categories"));
    layout->addWidget(tabs_, 1);

    auto* close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(tr("Close (Esc)"));
    close->setDefault(true); // Enter closes too: nothing is chosen by accident
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

QWidget* FilterCategoryDialog::buildFiltersTab() {
    QList<SalesCategoryModel> rows;
    try {
        rows = catalogue_.salesCategories();
    } catch (const std::exception& e) {
        // The error is both logged and shown on the tab, whose message page replaces the grid, and
        // the dialog still opens.
        diagnostic(QStringLiteral("Error reading sales categories: ") + QString::fromUtf8(e.what()));
        return messagePage(QStringLiteral("filtersMessage"), errorText(e));
    }
    if (rows.isEmpty())
        return messagePage(QStringLiteral("filtersMessage"), tr("No filters found."));

    QGridLayout* grid = nullptr;
    QWidget* page = gridPage(QStringLiteral("filtersGrid"), &grid);
    for (int i = 0; i < rows.size(); ++i) {
        // An empty name is shown as N/A, but the callback below still receives the empty name
        // itself.
        const QString name = rows[i].salescatName.isEmpty() ? tr("N/A") : rows[i].salescatName;
        auto* entry = new QPushButton(name);
        entry->setObjectName(QStringLiteral("salesCategory_%1").arg(i));
        entry->setCheckable(true);
        // Only a name equal to the selection given to the constructor starts checked; if names
        // repeat, each matching button is checked.
        entry->setChecked(rows[i].salescatName == selected_);
        // With auto-default off, a focused entry does not become the default button, so Enter
        // keeps going to Close.
        entry->setAutoDefault(false);
        entry->setMinimumHeight(52);
        entry->setProperty("role", QStringLiteral("salesCategory"));
        const QString value = rows[i].salescatName;
        // selected_ changes before the callback runs, so selectedSalesCategory() already returns
        // the new choice inside the callback and after accept.
        connect(entry, &QPushButton::clicked, this, [this, value] {
            selected_ = value;
            if (onSalesCategory_)
                onSalesCategory_(value);
            accept();
        });
        grid->addWidget(entry, i / filterColumns, i % filterColumns);
    }
    return page;
}

QWidget* FilterCategoryDialog::buildCategoriesTab() {
    QList<CategoryModel> rows;
    try {
        rows = catalogue_.categories();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Error reading categories: ") + QString::fromUtf8(e.what()));
        return messagePage(QStringLiteral("categoriesMessage"), errorText(e));
    }
    if (rows.isEmpty())
        return messagePage(QStringLiteral("categoriesMessage"), tr("No categories found."));

    QGridLayout* grid = nullptr;
    QWidget* page = gridPage(QStringLiteral("categoriesGrid"), &grid);
    for (int i = 0; i < rows.size(); ++i) {
        const CategoryModel& row = rows[i];
        // A colour that does not parse falls back to mid grey for the card, and black for its
        // text.
        QColor background = ProductGridModel::parseColor(row.Category_color);
        if (!background.isValid())
            background = QColor(0x60, 0x60, 0x60);
        QColor text = ProductGridModel::parseColor(row.Category_TEXT_color);
        if (!text.isValid())
            text = Qt::black;
        auto* card = new QPushButton(row.Category_name.isEmpty() ? tr("N/A") : row.Category_name);
        card->setObjectName(QStringLiteral("category_%1").arg(i));
        card->setAutoDefault(false);
        card->setMinimumHeight(64);
        card->setProperty("role", QStringLiteral("categoryCard"));
        showDataColours(card, background, text);
        // Unlike the label, the code sent to the callback becomes the literal N/A when it is
        // empty.
        const QString code = row.Category_code.isEmpty() ? QStringLiteral("N/A") : row.Category_code;
        connect(card, &QPushButton::clicked, this, [this, code] {
            if (onCategory_)
                onCategory_(code);
            accept();
        });
        // Cards are six per row, so card 7 lands in row 1, column 1.
        grid->addWidget(card, i / categoryColumns, i % categoryColumns);
    }
    return page;
}
