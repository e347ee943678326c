#pragma once

#include <QWidget>

class OrderDisplays;
class QCheckBox;
class QLabel;

// "Order Displays" (route "/order-displays", opened from the printer settings): the switch "EnableOrderDisplay"
// and, for the kitchen and the customer display, the paired page address and its QR code, so a tablet opens its
// display by scanning it. The switch takes effect at once. Escape goes back, as the back arrow does.
class OrderDisplaysScreen : public QWidget {
    Q_OBJECT
public:
    explicit OrderDisplaysScreen(OrderDisplays& displays, QWidget* parent = nullptr);

    // The QR code's module size in pixels on screen.
    static constexpr int qrScale = 6;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* pageCard(const QString& objectName, const QString& title, const QString& text, const QUrl& url);
    void toggle(bool on);
    void showState();

    OrderDisplays& displays_;
    QCheckBox* switch_;
    QLabel* status_;
};
