// Thousands of random carts through every place that computes or keeps a sale's money, on a real database file.
#include "integration/selling/RandomCarts.h"

#include <iostream>

namespace {

using namespace moneyproperty;

TEST_F(MoneyPropertyTest, EveryPlaceGivesTheSameCentsForRandomCarts) {
    // A fixed seed makes every run build the same 2000 carts, so a reported disagreement can be
    // reproduced.
    CartMaker maker(20261215);
    Tally tally;
    for (int n = 0; n < 2000; ++n) {
        now = now.addSecs(1);
        const RandomCart c = maker.make(n);
        fill(*cart, c);
        Figures f;
        const qint64 due = cart->cartTotalCents();
        f.due["cart"] = due;
        f.due["order display"] = orderDisplayTotal(*cart);
        f.due["saved and recalled"] = savedAndRecalled();
        // Every fourth cart pays the exact amount; the others pay the next multiple of 500 cents,
        // so a due of 1234 is tendered as 1500.
        const qint64 tendered = tenderFor(f.due["saved and recalled"], n);
        const CashBalance balance = cashBalance(*cart, money::fromCents(tendered));
        f.due["cash dialog"] = balance.dueCents;
        f.change["cash dialog"] = balance.changeCents();
        storeAndPrint(tendered, f);
        // The expected change compares against the cart's own due, so any place whose due drifts
        // shows up in the change figures too.
        tally.add(c, f, tendered - due);
        cart->clearCart();
    }
    std::cout << "[money] " << tally.report() << std::endl;
    EXPECT_EQ(tally.disagreeing, 0) << tally.report();
}

} // namespace
