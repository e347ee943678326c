#pragma once

// Pieces of the catalogue's statements shared by the whole-catalogue reads (ProductsRepository) and the grid's
// pages (ProductTilePager). Internal to the store.

#include "models/ProductModel.h"
#include "models/ProductTile.h"
#include "store/SqliteStatement.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace ProductQueries {

// The popularity order of the catalogue, as the grid shows it: the products with a sales figure first, by their
// figure, equal figures in catalogue (row) order; then every other product in catalogue order. Each full read and
// the grid's pages follow it, and the row maps of getAllProducts are sorted by it in SQL.
inline const QString kIsSold = QStringLiteral("ps.total_quantity_sold IS NOT NULL");
// CROSS JOIN keeps the sales figures the outer loop (SQLite's way of fixing the join order): each figure finds its
// products by the code index, where a plain join let the planner look up every product's code in the figures.
inline const QString kBestSellers = QStringLiteral("FROM ProductSales ps CROSS JOIN Products p ON p.p_code = "
                                                   "ps.product_code WHERE ps.total_quantity_sold IS NOT NULL");
inline const QString kBestSellersOrder = QStringLiteral(" ORDER BY ps.total_quantity_sold DESC, p.rowid");

// The columns a grid tile shows, in the order TileReader reads them.
inline const QString kTileColumns = QStringLiteral(
    "p.p_code, p.p_name, p.p_price, p.p_Quantity, p.p_category_color, p.p_category_TEXT_color, p.p_salesoptionName");
constexpr int kTileColumnCount = 7;

// Reads the tile columns of a result row straight from SQLite: the grid reads the whole catalogue, and a QVariant
// per value made that read most of the screen's load time. Category colours repeat across the catalogue, so equal
// colour texts share one string.
class TileReader {
public:
    void read(const SqliteStatement& rows, ProductTile& tile) {
        tile.p_code = rows.text(0);
        tile.p_name = rows.text(1);
        tile.p_price = rows.real(2);
        tile.p_Quantity = rows.real(3);
        tile.p_category_color = shared(rows, 4);
        tile.p_category_TEXT_color = shared(rows, 5);
        tile.hasOptions = namesSalesOptions(rows.bytes(6));
    }

private:
    QString shared(const SqliteStatement& rows, int column) {
        const QByteArrayView utf8 = rows.bytes(column);
        for (const auto& [key, text] : colours_)
            if (key == utf8)
                return text;
        QString text = utf8.isNull() ? QString() : QString::fromUtf8(utf8);
        // A catalogue with a colour per product would only grow the list; share the common ones.
        if (colours_.size() < 64)
            colours_.emplace_back(utf8.toByteArray(), text);
        return text;
    }

    std::vector<std::pair<QByteArray, QString>> colours_;
};

} // namespace ProductQueries
