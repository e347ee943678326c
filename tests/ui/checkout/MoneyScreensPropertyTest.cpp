// Random carts on the real widgets: the sales screen's CHECKOUT amount and the cash dialog's labels agree with the
// stored row to the cent.
#include "integration/selling/RandomCarts.h"

#include "app/AppContext.h"
#include "ui/checkout/CheckoutDialog.h"
#include "ui/sales/CartPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iostream>

namespace {

using namespace moneyproperty;

// The same on the real widgets, fewer carts: the sales screen's CHECKOUT amount and the cash dialog's labels, paid
// with its Pay button.
TEST_F(MoneyPropertyTest, ScreensShowTheStoredCents) {
    AppContext ctx(AppConfig{}, std::make_unique<Preferences>(data.file(QStringLiteral("preferences.ini"))),
                   std::make_unique<InMemorySecretStore>(), testDatabase());
    CartPanel panel(ctx, *cart, nullptr, nullptr);
    panel.resize(420, 700);
    panel.show();
    auto* checkoutAmount = panel.findChild<QLabel*>(QStringLiteral("checkoutAmount"));
    ASSERT_NE(checkoutAmount, nullptr);

    CartMaker maker(4242);
    Tally tally;
    for (int n = 0; n < 150; ++n) {
        now = now.addSecs(1);
        const RandomCart c = maker.make(100000 + n);
        fill(*cart, c);
        Figures f;
        const qint64 due = cart->cartTotalCents();
        f.due["sales screen"] = cents(checkoutAmount->text());
        std::optional<InvoiceModel> sale;
        CheckoutDialog dialog(*cart, [&]() -> QCoro::Task<void> { sale = co_await ProcessPayment(*cart, nullptr); });
        dialog.show();
        f.due["cash dialog"] = cents(dialog.findChild<QLabel*>(QStringLiteral("totalLabel"))->text());
        const qint64 tendered = tenderFor(due, n);
        dialog.findChild<QLineEdit*>(QStringLiteral("tenderedField"))->setText(formatMoney(money::fromCents(tendered)));
        f.change["cash dialog"] = cents(dialog.findChild<QLabel*>(QStringLiteral("balanceLabel"))->text());
        dialog.findChild<QPushButton*>(QStringLiteral("payButton"))->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return sale.has_value(); }));
        const InvoiceModel row = *InvoiceRepository(testDatabase()).getInvoiceById(sale->id.value_or(-1));
        f.due["stored row"] = money::toCents(row.invoiceAmount);
        f.change["sales screen"] = cart->lastChangeCents().value_or(-1);
        tally.add(c, f, tendered - due);
    }
    std::cout << "[money, screens] " << tally.report() << std::endl;
    EXPECT_EQ(tally.disagreeing, 0) << tally.report();
}

} // namespace
