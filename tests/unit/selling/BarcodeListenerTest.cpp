#include "selling/BarcodeListener.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

// A window with two fields and a button, the listener on the application, and a clock the test moves by hand.
class BarcodeListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        second = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("OK"), &window);
        layout->addWidget(field);
        layout->addWidget(second);
        layout->addWidget(button);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        listener.setClock([this] { return nowMs; });
        qApp->installEventFilter(&listener);
    }
    void TearDown() override { qApp->removeEventFilter(&listener); }

    // Types text into target, one key every gapMs.
    void type(QWidget* target, const QString& text, qint64 gapMs) {
        for (QChar c : text) {
            nowMs += gapMs;
            QTest::keyClick(target, c.toLatin1());
        }
    }
    void key(QWidget* target, Qt::Key k, qint64 gapMs) {
        nowMs += gapMs;
        QTest::keyClick(target, k);
    }
    // What the person typed reaches its field once the listener stops holding it (at most 100 ms).
    bool settled() {
        return waitUntil([this] { return !listener.isHolding(); });
    }

    QWidget window;
    QLineEdit* field = nullptr;
    QLineEdit* second = nullptr;
    QPushButton* button = nullptr;
    BarcodeListener listener;
    qint64 nowMs = 1000;
};

struct TypedCase {
    const char* name;
    const char* first; // typed first, with firstGap between keys
    qint64 firstGap;
    const char* burst; // then typed with burstGap between keys (may be empty)
    qint64 burstGap;
    qint64 enterGap;     // Enter this long after the last key
    const char* code;    // the scan delivered, or nullptr for none
    const char* inField; // what the field holds in the end
    int returnPressed;   // how often the field saw Enter
};

TEST_F(BarcodeListenerTest, ScannerBurstsNeverReachTheFieldAndPersonTypingAlwaysDoes) {
    const TypedCase cases[] = {
        {"scanner burst", "", 0, "4006381333931", 15, 10, "4006381333931", "", 0},
        {"gaps of exactly 100 ms are a scanner", "", 0, "2040213007501", 100, 100, "2040213007501", "", 0},
        {"person typing then Enter", "1234", 150, "", 0, 150, nullptr, "1234", 1},
        {"fast typing then a quick Enter", "coffee", 150, "", 0, 40, nullptr, "coffee", 1},
        {"short fast burst is typing", "", 0, "12", 30, 30, nullptr, "12", 1},
        {"pause then a scan: only the burst is the code", "la", 150, "5012345678900", 10, 10, "5012345678900", "la", 0},
        {"Enter after a pause is a person's Enter", "", 0, "5012345678900", 10, 101, nullptr, "5012345678900", 1},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        field->clear();
        field->setFocus();
        nowMs += 1000;
        QSignalSpy scans(&listener, &BarcodeListener::codeScanned);
        QSignalSpy enters(field, &QLineEdit::returnPressed);
        type(field, QString::fromLatin1(c.first), c.firstGap);
        if (*c.first && *c.burst)
            nowMs += 150; // the person stops; the scanner starts
        type(field, QString::fromLatin1(c.burst), c.burstGap);
        key(field, Qt::Key_Return, c.enterGap);
        ASSERT_TRUE(settled());
        if (c.code) {
            ASSERT_EQ(scans.count(), 1);
            EXPECT_EQ(scans.at(0).at(0).toString(), QString::fromLatin1(c.code));
        } else {
            EXPECT_EQ(scans.count(), 0);
        }
        EXPECT_EQ(field->text(), QString::fromLatin1(c.inField));
        EXPECT_EQ(enters.count(), c.returnPressed);
    }
}

TEST_F(BarcodeListenerTest, KeptKeysReachTheirFieldBeforeTheKeyThatFollows) {
    field->setFocus();
    type(field, QStringLiteral("7"), 150);
    EXPECT_EQ(field->text(), QString()) << "held for at most 100 ms";
    EXPECT_EQ(listener.pending(), QStringLiteral("7"));
    key(field, Qt::Key_Tab, 20); // Tab right after: the 7 goes to the first field, then the focus moves
    EXPECT_EQ(field->text(), QStringLiteral("7"));
    EXPECT_TRUE(second->hasFocus());
    type(second, QStringLiteral("8"), 150);
    key(second, Qt::Key_Backspace, 20);
    EXPECT_EQ(second->text(), QString());
}

TEST_F(BarcodeListenerTest, ScanWithShiftForCapitalsAndButtonsKeepPressAndReleaseTogether) {
    QSignalSpy scans(&listener, &BarcodeListener::codeScanned);
    QSignalSpy clicks(button, &QPushButton::clicked);
    button->setFocus();
    nowMs += 1000;
    for (QChar c : QStringLiteral("AB-12")) {
        nowMs += 10;
        if (c.isUpper())
            QTest::keyPress(button, Qt::Key_Shift);
        QTest::keyClick(button, c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        if (c.isUpper())
            QTest::keyRelease(button, Qt::Key_Shift);
    }
    key(button, Qt::Key_Return, 10);
    ASSERT_EQ(scans.count(), 1);
    EXPECT_EQ(scans.at(0).at(0).toString(), QStringLiteral("AB-12"));
    EXPECT_EQ(clicks.count(), 0) << "the scan's Enter pressed no button";

    // A person's Space on the button: held, then handed on as press and release, so it clicks once.
    nowMs += 1000;
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(settled());
    EXPECT_EQ(clicks.count(), 1);
    // A lone Enter is never held.
    key(field, Qt::Key_Return, 1000);
    EXPECT_FALSE(listener.isHolding());
    EXPECT_EQ(scans.count(), 1);
}

} // namespace

// After a key went to a field, the next keys may arrive at one of its parents (the field was hidden, say a menu
// closed with Escape, and no widget has the focus). Each is a key of its own, not the field's key handed up: a scan
// typed then is still a scan.
TEST_F(BarcodeListenerTest, KeysArrivingAtAParentAfterTheFieldAreStillSeen) {
    QSignalSpy scanned(&listener, &BarcodeListener::codeScanned);
    key(field, Qt::Key_Escape, 500);
    type(&window, QStringLiteral("5010000000066"), 15);
    key(&window, Qt::Key_Return, 15);
    ASSERT_EQ(scanned.size(), 1);
    EXPECT_EQ(scanned.at(0).at(0).toString(), QStringLiteral("5010000000066"));
}
