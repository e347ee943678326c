// The Order Displays screen as a manager uses it: the switch, the paired addresses and their QR codes (read back by
// an independent reader, zbarimg from zbar-tools, installed by .ci/maintenance-extras.sh; the test fails without
// it), and what a sign-out keeps.
#include "ui/displays/OrderDisplaysScreen.h"
#include "maintenance/DisplayPairing.h"
#include "maintenance/OrderDisplays.h"
#include "store/Preferences.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/common/Navigator.h"
#include "ui/common/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What zbarimg reads in the picture: one line per symbol found.
QStringList scan(const QPixmap& picture, const QString& file) {
    // A failed save returns a marker line instead of an empty list, so the comparison in the test
    // fails and prints the reason.
    if (!picture.save(file))
        return {QStringLiteral("(picture not saved)")};
    QProcess zbar;
    // With --raw each symbol is printed as its bare data on its own line, and -q drops the
    // summary, so the output holds only what was read.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // Waits up to 30000 ms. If the process cannot start or does not finish in time, the error text
    // becomes the only result line, which again fails the comparison visibly.
    if (!zbar.waitForFinished(30000))
        return {QStringLiteral("(zbarimg did not run: ") + zbar.errorString() + QLatin1Char(')')};
    // SkipEmptyParts drops the empty piece after the final newline, so a picture with one code
    // holding the address yields exactly one entry.
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each test gets a fresh data folder, a preferences file in it, a started OrderDisplays built on
// those preferences, and a shown 1500 by 820 navigator.
class OrderDisplaysScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        applyDarkTheme(*qApp);
        prefs = std::make_unique<Preferences>(dataDir.file(QStringLiteral("preferences.ini")));
        displays = std::make_unique<OrderDisplays>(*prefs, QStringLiteral(QUILLMART_SOURCE_DIR "/assets/Webserver"), 0);
        // A fatal failure in SetUp means the test body is not run.
        ASSERT_TRUE(displays->start());
        nav.resize(1500, 820);
        nav.show();
    }
    // Every screen still stacked is taken off and deleted here, so none of them outlives the
    // OrderDisplays and preferences it was built on.
    void TearDown() override {
        while (nav.depth() > 0) {
            QWidget* top = nav.top();
            nav.removeWidget(top);
            delete top;
        }
    }
    OrderDisplaysScreen* open() {
        auto* screen = new OrderDisplaysScreen(*displays);
        nav.push(screen);
        return screen;
    }
    // Records a non-fatal failure naming the object when no child has that name.
    template <typename T> T* find(QWidget* in, const char* name) {
        T* w = in->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Members are destroyed in reverse order: the navigator first, then the displays, then the
    // preferences they were given, and the data folder last.
    testsupport::ScopedDataDir dataDir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<OrderDisplays> displays;
    Navigator nav;
};

TEST_F(OrderDisplaysScreenTest, ShowsBothPairedAddressesAsTextAndScannableCodes) {
    // An assertion, not a skip, so a run without the reader fails with this hint.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        << "zbarimg missing: run .ci/maintenance-extras.sh";
    auto* screen = open();
    const QString key = prefs->getString(PrefKeys::OrderDisplayKey).value_or(QString());
    // Each address must contain this key, so it is read from the preferences the displays were
    // started with.
    ASSERT_TRUE(displaypairing::isWellFormed(key));
    // Each name is both the object name prefix and the page stem: "kitchen" means labels
    // kitchenAddress and kitchenQr, and an address ending in "/<key>/kitchen.html".
    const std::pair<const char*, QUrl> pages[] = {{"kitchen", displays->kitchenPage()},
                                                  {"customer", displays->customerPage()}};
    for (const auto& [name, url] : pages) {
        const QString address = url.toString();
        EXPECT_TRUE(address.startsWith(QStringLiteral("http://"))) << address.toStdString();
        EXPECT_TRUE(
            address.endsWith(QLatin1Char('/') + key + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".html")))
            << address.toStdString();
        EXPECT_EQ(find<QLabel>(screen, (std::string(name) + "Address").c_str())->text(), address);
        const QLabel* qr = find<QLabel>(screen, (std::string(name) + "Qr").c_str());
        // The QR picture must decode to exactly one symbol, equal to the address shown as text.
        EXPECT_EQ(scan(qr->pixmap(), dataDir.file(QLatin1String(name) + QStringLiteral(".png"))), QStringList{address});
    }
}

TEST_F(OrderDisplaysScreenTest, SwitchTakesEffectAtOnceAndSurvivesSignOut) {
    auto* screen = open();
    auto* toggle = find<QCheckBox>(screen, "displaysSwitch");
    auto* status = find<QLabel>(screen, "displaysStatus");
    // Off is the starting state: the status begins with "Off:" and the server listens on localhost
    // only.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Off:")));
    EXPECT_EQ(displays->server().listeningAddress(), QHostAddress(QHostAddress::LocalHost));

    // Clicked 10 pixels in from the left edge, half-way down the check box.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(10, toggle->height() / 2));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("On:")));
    EXPECT_EQ(prefs->getBool(PrefKeys::EnableOrderDisplay), true);
    // The same click moves the server to every IPv4 address, without the test restarting anything.
    EXPECT_EQ(displays->server().listeningAddress(), QHostAddress(QHostAddress::AnyIPv4));
    testsupport::saveScreenshot(&nav, QStringLiteral("order-displays.png"));

    // A sign-out clears the account's preferences; the switch and the key stay, so the screen opens the same.
    const QString address = displays->kitchenPage().toString();
    prefs->clear();
    // The old screen is popped first, so the reopened one is on top and reads the state afresh.
    nav.pop();
    auto* again = open();
    EXPECT_TRUE(find<QCheckBox>(again, "displaysSwitch")->isChecked());
    EXPECT_EQ(find<QLabel>(again, "kitchenAddress")->text(), address);

    QTest::mouseClick(find<QCheckBox>(again, "displaysSwitch"), Qt::LeftButton, {}, QPoint(10, 10));
    // Turning the switch off stores false rather than removing the key, and the server goes back
    // to localhost.
    EXPECT_EQ(prefs->getBool(PrefKeys::EnableOrderDisplay), false);
    EXPECT_EQ(displays->server().listeningAddress(), QHostAddress(QHostAddress::LocalHost));
}

// Escape leaves the screen as the back arrow does, also while the switch has the focus; the switch stays as it was.
TEST_F(OrderDisplaysScreenTest, EscapeGoesBack) {
    // This widget gives Escape a screen to return to; a depth of 1 afterwards shows that only the
    // displays screen was removed.
    auto* below = new QWidget;
    nav.push(below);
    auto* screen = open();
    auto* toggle = find<QCheckBox>(screen, "displaysSwitch");
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Escape);
    EXPECT_EQ(nav.top(), below);
    EXPECT_EQ(nav.depth(), 1);
    // value_or(false) because the switch was never touched and its key may be absent.
    EXPECT_FALSE(prefs->getBool(PrefKeys::EnableOrderDisplay).value_or(false));
}

} // namespace
