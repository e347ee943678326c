#pragma once

#include "models/ProductModel.h"

#include <QDialog>
#include <QList>

class CartProvider;
class QGridLayout;
class QLabel;

// The options popup of a product with options: lists the option products with a quantity each; "Add to Cart"
// adds the product with the options chosen above zero. It works on its own copy of the product, so closing it
// changes nothing in the grid or the cart.
class ProductOptionsDialog : public QDialog {
    Q_OBJECT
public:
    ProductOptionsDialog(const ProductModel& product, CartProvider& cart, QWidget* parent = nullptr);

    const QList<ProductModel>& options() const { return options_; }
    // The options chosen by the last "Add to Cart" (empty until then).
    const QList<ProductModel>& chosen() const { return chosen_; }

    // Reads the option products (quantity 0 each) and shows them.
    void initializeItems();
    // Changes the quantity of the option at position by step, never below 0.
    void updateQty(int position, double step);
    // Every option back to 0.
    void clearSelection();
    // Adds one piece of the product with the options above 0 and closes the popup.
    void saveSelection();

private:
    void buildHeader();
    void rebuildCards();
    void refreshCard(int position);

    ProductModel product_;
    CartProvider& cart_;
    QList<ProductModel> options_;
    QList<ProductModel> chosen_;
    QGridLayout* cards_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
};
