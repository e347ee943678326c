#pragma once

#include <QPushButton>

// A push button that draws its text shortened with an ellipsis when it is narrower than the text, so a long
// customer name never pushes the controls beside it off a small till screen. text() stays the whole text.
class ElidedPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedPushButton(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
