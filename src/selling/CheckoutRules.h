#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class CartProvider;
struct PricedSale;

// Small pure rules of the checkout dialogs, kept out of the widgets so they can be tested alone.

// Four distinct amounts a customer is likely to hand over for `amount`: the amount itself, then the amount
// rounded up to the notes 2, 5, 10, 20, 50, 100, then steps of 100 (or 100 itself, or +1) until four are found.
// 7.35 gives 7.35, 8, 10, 20; 0 gives 0, 100, 200, 300.
QList<double> getSuggestedDenominations(double amount);

// The input rule of the tip and service-charge fields: digits, an optional point and at most two decimals.
// A text that breaks it is replaced by the empty text.
bool isAcceptedChargeInput(const QString& text);

// The card dialogs' amount formatter. A plain or comma-grouped number with an optional two-digit fraction keeps
// its characters, anything else keeps only its digits; leading zeros beyond three characters go, short texts
// are padded to three, and a point is put before the last two digits when there is none
// ("12.50" stays, "0.50" gives ".50", "1a2b3" gives "1.23").
QString formatCardAmount(const QString& text);

// The cash checkout's figures in whole cents: what is due (the cart's rounded total) and what was tendered
// (rounded to the cent). The dialog shows them; it never reads them back from its labels.
struct CashBalance {
    qint64 dueCents = 0;
    qint64 tenderedCents = 0;

    // The difference shown beside the tendered amount: still to pay, or the change; never negative.
    qint64 balanceCents() const {
        return dueCents >= tenderedCents ? dueCents - tenderedCents : tenderedCents - dueCents;
    }
    // Pay is allowed when the tendered amount covers the amount due.
    bool enough() const { return tenderedCents >= dueCents; }
    // The change to hand back (0 while not enough was tendered).
    qint64 changeCents() const { return enough() ? tenderedCents - dueCents : 0; }
};

CashBalance cashBalance(const CartProvider& cart, double tendered);

// The service-charge percentage as its field shows it: "" for none, else the shortest form (10, 12.5).
QString serviceChargeText(double percent);

// What the sales screen and the refund page say about a service charge in force: "Service charge 10% included:
// 2.00"; "" when there is none.
QString serviceChargeNotice(const PricedSale& sale);
