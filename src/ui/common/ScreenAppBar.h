#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The blue bar across the top of a screen: a back arrow (or, on the sales screen, the menu button), the title and,
// on the right, the screen's own actions. The back arrow (and Escape on the screen, which the screen wires itself)
// pops the screen off its navigator.
class ScreenAppBar : public QWidget {
    Q_OBJECT
public:
    enum class Leading { Back, Menu };

    explicit ScreenAppBar(const QString& title, QWidget* parent = nullptr);
    ScreenAppBar(const QString& title, Leading leading, QWidget* parent = nullptr);

    // Adds a button to the right end of the bar and returns it (objectName and tool tip set).
    QToolButton* addAction(const QString& objectName, const QString& glyph, const QString& toolTip);
    // Adds any widget to the right end of the bar.
    void addWidget(QWidget* widget);
    // Adds the "SCAN BARCODE" area to the right end of the bar; it shows the last scanned code.
    QLabel* addScanArea(const QString& toolTip);
    // The back arrow, or the menu button of a bar made with Leading::Menu.
    QToolButton* backButton() const { return back_; }

    // Pops screen off the navigator it is shown in; false when there is none or it is the first screen.
    static bool goBack(QWidget* screen);

signals:
    void backRequested();
    void menuRequested();

private:
    QHBoxLayout* layout_;
    QToolButton* back_;
    QLabel* title_;
};
