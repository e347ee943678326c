/*
 * Tests the feedback helpers on a real main window whose central widget is a Navigator holding one
 * blank screen. One part covers custom snack bars shown through the per-window SnackBarHost: their
 * queue, their place and size, and their default display time. The other covers the modal
 * processing dialog opened by showProcessingDialog and closed by hideDialog. Several checks must
 * let the event loop run through testsupport::waitUntil, because bars leave after their display
 * time and a hidden dialog is deleted later rather than at once.
 */
#include "ui/common/Feedback.h"
#include "ui/common/Navigator.h"
#include "ui/common/ProcessingDialog.h"
#include "ui/common/SnackBarHost.h"
#include "ui/common/Theme.h"

#include "support/TestSupport.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The Navigator is made without a parent and is owned by the window through setCentralWidget. A
// blank first screen is pushed so navigator->top() gives the helpers a widget to find their host
// and dialogs from. The 1500 by 820 size is what the placement checks below compute from.
struct Window {
    QMainWindow window;
    Navigator* navigator = new Navigator;
    Window() {
        window.setCentralWidget(navigator);
        window.resize(1500, 820);
        navigator->push(new QWidget);
        // Shown, so bars and dialogs get real geometry and the isVisible checks mean something.
        window.show();
    }
};

} // namespace

TEST(CustomSnackBar, BarsQueueOneAfterTheOtherNearTheTop) {
    Window w;
    SnackBarHost& host = SnackBarHost::of(w.navigator->top());
    // Much shorter than the 4000 ms default checked in a later test, so the queue drains quickly.
    host.setDisplayMs(150);
    QStringList shown;
    // Records each message as its bar appears, to check the order at the end.
    QObject::connect(&host, &SnackBarHost::barShown, [&](const QString& m) { shown << m; });

    showCustomSnackBar(w.navigator->top(), QStringLiteral("Printer not found"));
    showCustomSnackBar(w.navigator->top(), QStringLiteral("Sale stored"));
    // The first call shows its bar at once; the second waits behind it, hence one pending.
    EXPECT_EQ(host.currentMessage(), QStringLiteral("Printer not found"));
    EXPECT_EQ(host.pendingCount(), 1);

    QLabel* bar = host.currentBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), QStringLiteral("customSnackBar"));
    // With the 1500 px window, a left edge of 50 and a width of 1400 leave 50 px on each side; a
    // bottom at most 90 keeps the bar near the top.
    EXPECT_EQ(bar->geometry().left(), 50);
    EXPECT_EQ(bar->geometry().width(), 1500 - 100);
    EXPECT_LE(bar->geometry().bottom(), 90);
    EXPECT_EQ(bar->alignment(), Qt::AlignCenter);

    // Once its 150 ms are up, the first bar leaves and the queued one takes the same top position.
    ASSERT_TRUE(testsupport::waitUntil([&] { return host.currentMessage() == QStringLiteral("Sale stored"); }));
    EXPECT_LE(host.currentBar()->geometry().bottom(), 90);
    // With the queue empty, no bar remains.
    ASSERT_TRUE(testsupport::waitUntil([&] { return host.currentBar() == nullptr; }));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Printer not found"), QStringLiteral("Sale stored")}));
}

// A bar is as tall as its styled text needs: its large font and padding count when it is sized, so a red alert
// such as "Receipt not printed: ..." is never cut to a thin strip.
TEST(CustomSnackBar, EachBarIsTallEnoughForItsStyledText) {
    applyDarkTheme(*qApp); // the bars' fonts and paddings come from the theme
    const QString longText = QStringLiteral("Receipt not printed: Connection refused by the printer at 192.168.1.50 "
                                            "port 9100; the sale is stored, use Reprint from the sales log");
    // Covers both the red alert path through showCustomSnackBar and the standard style, each with
    // a short message and a long one that must wrap.
    for (const bool alert : {true, false}) {
        for (const QString& text : {QStringLiteral("Receipt not printed: Connection refused"), longText}) {
            SCOPED_TRACE((alert ? "alert: " : "message: ") + text.toStdString());
            // A fresh window for each case, so no bar is queued behind the previous one.
            Window w;
            if (alert)
                showCustomSnackBar(w.navigator->top(), text);
            else
                SnackBarHost::of(w.navigator->top()).show(text, SnackBarHost::Style::Standard);
            QLabel* bar = SnackBarHost::of(w.navigator->top()).currentBar();
            ASSERT_NE(bar, nullptr);
            // The height must cover what the label needs at its actual width, wrapped lines
            // included, and at least one text line plus 24 px of padding.
            EXPECT_GE(bar->height(), bar->heightForWidth(bar->width()));
            EXPECT_GE(bar->height(), bar->fontMetrics().height() + 24);
            EXPECT_GE(bar->geometry().top(), 0);
            EXPECT_LE(bar->geometry().bottom(), w.window.height());
        }
    }
}

TEST(CustomSnackBar, DefaultsToFourSecondsAndOneHostPerWindow) {
    Window w;
    auto* other = new QWidget;
    w.navigator->push(other);
    // Two screens of one window share a single host, and the window itself finds the same one.
    EXPECT_EQ(&SnackBarHost::of(other), &SnackBarHost::of(&w.window));
    EXPECT_EQ(SnackBarHost::of(other).displayMs(), 4000);
}

TEST(ProcessingDialog, StaysThroughEscapeCloseAndOutsideClicksUntilHidden) {
    Window w;
    showProcessingDialog(w.navigator->top());
    QPointer<ProcessingDialog> dialog = w.window.findChild<ProcessingDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_NE(dialog->findChild<Spinner*>(), nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("processingText"))->text(), QStringLiteral("Please wait..."));

    // Escape, an explicit close() and a click on the window behind all leave the dialog showing.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    QTest::mouseClick(w.navigator, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(dialog->isVisible());

    hideDialog(w.navigator->top());
    // Hiding makes it invisible at once; the QPointer turns null only once the deferred delete has
    // run.
    EXPECT_FALSE(dialog && dialog->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog.isNull(); }));
}

TEST(ProcessingDialog, HideWithoutAnOpenDialogLeavesTheScreensAlone) {
    Window w;
    w.navigator->push(new QWidget);
    hideDialog(w.navigator->top());
    // With no dialog open, hideDialog must not pop a screen: both pushed screens remain.
    EXPECT_EQ(w.navigator->depth(), 2);
}

TEST(ProcessingDialog, HideClosesTheMostRecentDialogFirst) {
    Window w;
    showProcessingDialog(w.navigator->top());
    showProcessingDialog(w.navigator->top());
    auto dialogs = w.window.findChildren<ProcessingDialog*>();
    ASSERT_EQ(dialogs.size(), 2);
    // Given the window rather than a screen, it still finds the dialogs and closes the one shown
    // last.
    hideDialog(&w.window);
    EXPECT_TRUE(dialogs[0]->isVisible());
    EXPECT_FALSE(dialogs[1]->isVisible());
    hideDialog(&w.window);
    EXPECT_FALSE(dialogs[0]->isVisible());
}
