#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The blue bar across the top of a screen pushed over the sales screen: a back arrow, the title and, on the right,
// the screen's own actions. The back arrow (and Escape on the screen, which the screen wires itself) pops the
// screen off its navigator.
class ScreenAppBar : public QWidget {
    Q_OBJECT
public:
    ScreenAppBar(const QString& title, QWidget* parent = nullptr);

    // Adds a button to the right end of the bar and returns it (objectName and tool tip set).
    QToolButton* addAction(const QString& objectName, const QString& glyph, const QString& toolTip);
    QToolButton* backButton() const { return back_; }

    // Pops screen off the navigator it is shown in; false when there is none or it is the first screen.
    static bool goBack(QWidget* screen);

signals:
    void backRequested();

private:
    QHBoxLayout* layout_;
    QToolButton* back_;
    QLabel* title_;
};
