/*
 * Tests the application's style sheet, applied to a window of its own. It checks that no colour
 * placeholder is left in the sheet, and that an AmountButton takes its tone's colour but one
 * shared grey when disabled. It also checks that a category card shows the colours given through
 * showDataColours while a plain button keeps the primary colour. Colours are read from a grabbed
 * picture, so they are the colours as drawn.
 */
#include "ui/common/Theme.h"
#include "ui/common/AmountButton.h"

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The theme's sheet on a window of its own (as the program sets it on the application), so no other test sees it.
struct Themed {
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    Themed() { window.setStyleSheet(themeStyleSheet()); }

    // Shows the window and polishes both the window and the widget, so the sheet's fonts and sizes
    // apply before the widget is read or grabbed.
    template <typename W> W* add(W* w) {
        layout->addWidget(w);
        window.resize(400, 200);
        window.show();
        window.ensurePolished();
        w->ensurePolished();
        return w;
    }
};

// A point of the button's own background: the middle of its top edge, clear of the rounded corners and its text.
QColor backgroundOf(QWidget* w) {
    const QImage picture = w->grab().toImage();
    // For a button 200 px wide, this is the pixel at (100, 2).
    return picture.pixelColor(picture.width() / 2, 2);
}

} // namespace

TEST(Theme, EveryColourTheSheetNamesIsKnown) {
    const QString sheet = themeStyleSheet();
    // Any '@' left over counts as a name the sheet did not replace; the primary colour must appear
    // literally.
    EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << qPrintable(sheet);
    EXPECT_TRUE(sheet.contains(QLatin1String(ThemeColors::primary)));
}

TEST(Theme, AmountButtonTakesItsTonesColourAndTheDisabledLookWins) {
    struct Case {
        const char* tone;
        bool enabled;
        QColor expected;
    };
    // Disabled buttons of either tone expect the same grey, so the disabled rule must win over the
    // tone's colour.
    for (const Case& c : {Case{"go", true, QColor("#2E7D32")}, Case{"stop", true, QColor("#C62828")},
                          Case{"go", false, QColor("#455A64")}, Case{"stop", false, QColor("#455A64")}}) {
        SCOPED_TRACE(std::string(c.tone) + (c.enabled ? " enabled" : " disabled"));
        Themed themed;
        auto* button = themed.add(
            new AmountButton({QStringLiteral("amountButton"), QStringLiteral("amount"), QStringLiteral("CAPTION"),
                              QStringLiteral("caption"), QString::fromLatin1(c.tone), QString()}));
        button->setEnabled(c.enabled);
        EXPECT_EQ(backgroundOf(button).name(), c.expected.name());
        EXPECT_GE(button->height(), 116);
    }
}

TEST(Theme, CategoryCardShowsTheColoursOfItsDataInTheShapeOfItsRole) {
    Themed themed;
    auto* plain = themed.add(new QPushButton(QStringLiteral("Plain")));
    auto* card = new QPushButton(QStringLiteral("Bakery"));
    card->setProperty("role", QStringLiteral("categoryCard"));
    // The colours are set before the card joins the window and is polished, and they must still
    // show afterwards.
    showDataColours(card, QColor("#f4a261"), Qt::black);
    themed.add(card);

    EXPECT_EQ(backgroundOf(card).name(), QStringLiteral("#f4a261"));
    // The card's role gives it bold text, while a plain button stays demi-bold.
    EXPECT_EQ(card->font().weight(), QFont::Bold);
    EXPECT_EQ(backgroundOf(plain).name(), QColor(ThemeColors::primary).name());
    EXPECT_EQ(plain->font().weight(), QFont::DemiBold);
}
