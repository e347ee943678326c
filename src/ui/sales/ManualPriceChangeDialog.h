#pragma once

#include "models/ProductModel.h"

#include <QDialog>
#include <functional>
#include <qcoro/qcorotask.h>

class CartProvider;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// "Manual Price Change" for one cart line: the quantity can be changed freely, the unit price after a PIN
// authorisation. The dialog edits its own copy of the line and shows tax and total as they change; "Pay" puts the
// copy back into the cart, "Cancel" leaves the line as it was.
class ManualPriceChangeDialog : public QDialog {
    Q_OBJECT
public:
    using Authorize = std::function<QCoro::Task<bool>(QWidget* context)>;
    enum class Target { None, Price, Discount, Quantity };

    ManualPriceChangeDialog(int position, const ProductModel& line, CartProvider& cart, Authorize authorize,
                            QWidget* parent = nullptr);

    const ProductModel& line() const { return line_; }
    int position() const { return position_; }
    Target keypadTarget() const { return target_; }
    bool priceLocked() const { return priceLocked_; }

    // Recomputes tax and total from the price and quantity fields and writes them into the edited line.
    void updateBalance();
    // The cashier chose a field for the keypad (locked fields are not taken).
    void onFocusChanged(Target target);
    // One keypad key: "0".."9", "C" or "←".
    void handleKeypadInput(const QString& key);

    // The edit buttons inside the price and discount fields: a granted PIN unlocks the field.
    QCoro::Task<void> unlockPrice();
    QCoro::Task<void> unlockDiscount();

    // Applies the change to the cart when the price is valid; otherwise says why and stays open.
    void pay();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* makeAmountField(const char* objectName, const QString& text);
    QLineEdit* fieldOf(Target target) const;
    void onEdited(QLineEdit* field);
    void markEdited(QLineEdit* field);

    int position_;
    ProductModel line_;
    CartProvider& cart_;
    Authorize authorize_;
    bool priceLocked_ = true;
    bool discountLocked_ = true;
    bool priceEdited_ = false; // only fields the cashier changed are written back into the line
    bool quantityEdited_ = false;
    const double openedPrice_; // the line's price and price-change state when the dialog opened
    const bool openedPriceChanged_;
    Target target_ = Target::None;

    QLineEdit* price_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* tax_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
};
