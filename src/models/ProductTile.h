#pragma once

#include <QString>

// What one tile of the product grid shows, read without the rest of the product: with 100,000 products the grid
// holds only these, and the full ProductModel is read by its code when the tile is tapped.
struct ProductTile {
    QString p_code;
    QString p_name;
    double p_price = 0;
    double p_Quantity = 0; // stock
    QString p_category_color;
    QString p_category_TEXT_color;
    bool hasOptions = false; // p_salesoptionName names options (namesSalesOptions)
};
