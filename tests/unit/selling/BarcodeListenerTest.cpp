#include "selling/BarcodeListener.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window with a nested field, the listener on the application, and a clock the test moves by hand.
class BarcodeListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* inner = new QWidget(&window);
        auto* layout = new QVBoxLayout(inner);
        field = new QLineEdit(inner);
        layout->addWidget(field);
        plain = new QWidget(inner);
        layout->addWidget(plain);
        window.show();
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
    void enter(QWidget* target, qint64 gapMs = 10) {
        nowMs += gapMs;
        QTest::keyClick(target, Qt::Key_Return);
    }

    QWidget window;
    QLineEdit* field = nullptr;
    QWidget* plain = nullptr; // accepts no keys: events travel up to the window
    BarcodeListener listener;
    qint64 nowMs = 1000;
};

TEST_F(BarcodeListenerTest, FastKeysEndedByEnterFormOneCodeAnywhereOnScreen) {
    QSignalSpy spy(&listener, &BarcodeListener::codeScanned);
    type(plain, QStringLiteral("2040213007501"), 15);
    enter(plain);
    type(field, QStringLiteral("4006381333931"), 5);
    enter(field);

    ASSERT_EQ(spy.count(), 2);
    // Keys that climb from a widget to its parents count once.
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("2040213007501"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("4006381333931"));
    // The focused field still got its characters: the listener only observes.
    EXPECT_EQ(field->text(), QStringLiteral("4006381333931"));
}

TEST_F(BarcodeListenerTest, GapOver100msDropsWhatWasKept) {
    QSignalSpy spy(&listener, &BarcodeListener::codeScanned);
    type(plain, QStringLiteral("123"), 150); // hand typing: every key starts afresh
    EXPECT_EQ(listener.pending(), QStringLiteral("3"));
    type(plain, QStringLiteral("456"), 100); // exactly 100 ms still belongs to the code
    enter(plain, 101);                       // but Enter after a pause delivers nothing kept
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString());
}

TEST_F(BarcodeListenerTest, EnterAloneDeliversAnEmptyCodeAndControlKeysAreNotKept) {
    QSignalSpy spy(&listener, &BarcodeListener::codeScanned);
    enter(plain);
    nowMs += 10;
    QTest::keyClick(plain, Qt::Key_Shift);
    QTest::keyClick(plain, Qt::Key_Tab);
    type(plain, QStringLiteral("A1"), 10);
    enter(plain);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString());
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("A1"));
}

} // namespace
