// The display pages in a real headless browser (Debian's chromium), opened by their paired address and fed by the
// till's publisher through the order display server: the customer display shows the cart and its total, the kitchen
// display shows stored sales as orders, and tapping an order marks it done for the till too.
#include "Chromium.h"
#include "common/FormatAmount.h"
#include "integration/selling/SellingFixture.h"
#include "maintenance/DisplayPairing.h"
#include "maintenance/OrderDisplayPublisher.h"
#include "maintenance/OrderServer.h"
#include "selling/PaymentProcess.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// The browser's picture of a page; kept for the documentation when a picture folder is set.
void keepScreenshot(const QByteArray& png, const QString& name) {
    ASSERT_FALSE(png.isEmpty());
    testsupport::saveScreenshot(png, name);
}

class DisplayPages : public SellingFixture {
protected:
    void SetUp() override {
        SellingFixture::SetUp();
        server = std::make_unique<OrderServer>(QStringLiteral(QUILLMART_SOURCE_DIR "/assets/Webserver"), key);
        ASSERT_TRUE(server->startWebServer(QHostAddress::LocalHost, 0));
        prefs->setBool(PrefKeys::EnableOrderDisplay, true);
        publisher = std::make_unique<OrderDisplayPublisher>(*server, *cart, *prefs);
        // CI installs chromium for this test; a missing browser is a failure, not a skip.
        ASSERT_TRUE(browser.start()) << browser.lastError().toStdString();
    }
    void TearDown() override {
        publisher.reset();
        server.reset();
        SellingFixture::TearDown();
    }
    // The paired address, as the till's Order Displays screen shows it.
    QUrl page(const char* name) const {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1/%2/%3").arg(server->port()).arg(key, QString::fromLatin1(name)));
    }

    const QString key = displaypairing::newKey();
    std::unique_ptr<OrderServer> server;
    std::unique_ptr<OrderDisplayPublisher> publisher;
    Chromium browser;
};

TEST_F(DisplayPages, CustomerSeesTheCartAndKitchenSeesTheOrder) {
    ProductModel latte = product(QStringLiteral("L1"), 3.20, 10);
    latte.p_name = QStringLiteral("Caffè latte");
    ProductModel croissant = product(QStringLiteral("C1"), 2.45);
    croissant.p_name = QStringLiteral("Butter croissant <b>");
    ProductModel cheese = product(QStringLiteral("K1"), 18.90);
    cheese.p_name = QStringLiteral("Gouda (per kg)");
    storeProducts({latte, croissant, cheese});

    auto customer = browser.open(page("customer.html"));
    auto kitchen = browser.open(page("kitchen.html"));
    ASSERT_TRUE(customer && kitchen);
    ASSERT_TRUE(waitUntil([&] { return server->clients().size() == 2; }, std::chrono::seconds(60)));
    ASSERT_TRUE(customer->waitFor(QStringLiteral("document.getElementById('status').textContent === 'Connected'")));
    EXPECT_TRUE(customer->waitFor(QStringLiteral("!document.getElementById('welcome').hidden")));

    cart->addToCart(latte, 2);
    cart->addToCart(croissant, 1);
    cart->addToCart(cheese, 0.75);
    const QString total = QStringLiteral("$") + formatMoney(cart->cartTotalAmount());
    // 2 x 3.52 + 2.45 + 0.75 x 18.90 = 7.04 + 2.45 + 14.175: the display shows the total the sales screen shows.
    ASSERT_TRUE(customer->waitFor(QStringLiteral("document.getElementById('total').textContent === '") + total +
                                  QStringLiteral("'")))
        << customer->eval(QStringLiteral("document.body.innerText")).dump();
    EXPECT_EQ(customer->eval(QStringLiteral("document.querySelectorAll('#lines tr').length")), 3);
    const std::string text =
        customer->eval(QStringLiteral("document.getElementById('lines').innerText")).get<std::string>();
    EXPECT_NE(text.find("Caffè latte"), std::string::npos) << text;
    EXPECT_NE(text.find("$7.04"), std::string::npos) << text;
    EXPECT_NE(text.find("0.75"), std::string::npos) << text;
    // Names are text, never markup.
    EXPECT_NE(text.find("Butter croissant <b>"), std::string::npos) << text;
    EXPECT_EQ(customer->eval(QStringLiteral("document.querySelectorAll('#lines b').length")), 0);
    keepScreenshot(customer->screenshotPng(), QStringLiteral("order-display-customer.png"));

    cart->setSelectedCustomer(SellingFixture::customer(QStringLiteral("C7")));
    cart->setOrderNotes(QStringLiteral("No sugar in the latte"));
    cart->cashTendered = 30;
    const StoredSale first = storeSale(*cart);
    EXPECT_EQ(QStringLiteral("$") + formatMoney(first.invoice.invoiceAmount), total);
    const QString firstCard = QStringLiteral("document.querySelector('.order[data-id=\"") +
                              first.invoice.transactionNumber + QStringLiteral("\"]')");
    ASSERT_TRUE(kitchen->waitFor(firstCard)) << kitchen->eval(QStringLiteral("document.body.innerText")).dump();
    const std::string card = kitchen->eval(firstCard + QStringLiteral(".innerText")).get<std::string>();
    EXPECT_NE(card.find("Caffè latte"), std::string::npos) << card;
    EXPECT_NE(card.find("Gouda (per kg)"), std::string::npos) << card;
    EXPECT_NE(card.find("No sugar in the latte"), std::string::npos) << card;
    EXPECT_NE(card.find("Customer C7"), std::string::npos) << card;
    // The customer is thanked with the amount stored for the sale.
    EXPECT_TRUE(customer->waitFor(QStringLiteral("!document.getElementById('thanks').hidden && "
                                                 "document.getElementById('paid').textContent === 'Paid ") +
                                  total + QStringLiteral("'")));

    // A second order comes last.
    now = now.addSecs(60);
    cart->addToCart(croissant, 3);
    cart->setOrderNotes(QString());
    const StoredSale second = storeSale(*cart);
    ASSERT_TRUE(kitchen->waitFor(QStringLiteral("document.querySelectorAll('.order').length === 2")));
    EXPECT_EQ(kitchen->eval(QStringLiteral("document.querySelector('.order:last-child').dataset.id")),
              second.invoice.transactionNumber.toStdString());
    keepScreenshot(kitchen->screenshotPng(), QStringLiteral("order-display-kitchen.png"));

    // Tapping the first card marks it done: gone from this display, and the till forgets it.
    ASSERT_EQ(publisher->openOrders().size(), 2);
    kitchen->eval(firstCard + QStringLiteral(".click()"));
    EXPECT_TRUE(kitchen->waitFor(QStringLiteral("document.querySelectorAll('.order').length === 1")));
    EXPECT_TRUE(waitUntil([&] { return publisher->openOrders().size() == 1; }));

    // A kitchen display opened now gets only the open order.
    auto late = browser.open(page("kitchen.html"));
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->waitFor(QStringLiteral("document.querySelectorAll('.order').length === 1")));
    EXPECT_EQ(late->eval(QStringLiteral("document.querySelector('.order').dataset.id")),
              second.invoice.transactionNumber.toStdString());
}

TEST_F(DisplayPages, ChooserLeadsToBothDisplays) {
    auto chooser = browser.open(page(""));
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(chooser->waitFor(QStringLiteral("document.getElementById('kitchenLink')")));
    EXPECT_EQ(chooser->eval(QStringLiteral("document.getElementById('customerLink').getAttribute('href')")),
              "customer.html");
    // Its links stay on the paired address, and the display they lead to connects.
    chooser->eval(QStringLiteral("document.getElementById('kitchenLink').click()"));
    EXPECT_TRUE(chooser->waitFor(QStringLiteral("document.getElementById('status') && "
                                                "document.getElementById('status').textContent === 'Connected'")));
    EXPECT_EQ(server->clients().size(), 1);
}

TEST_F(DisplayPages, PageWithoutTheKeyIsNotShown) {
    auto stranger = browser.open(QUrl(QStringLiteral("http://127.0.0.1:%1/kitchen.html").arg(server->port())));
    ASSERT_TRUE(stranger);
    EXPECT_TRUE(stranger->waitFor(QStringLiteral("document.body && document.body.innerText.includes('not paired')")))
        << stranger->eval(QStringLiteral("document.documentElement.outerHTML")).dump();
    EXPECT_EQ(stranger->eval(QStringLiteral("document.getElementById('orders') === null")), true);
    EXPECT_TRUE(server->clients().isEmpty());
}

} // namespace
