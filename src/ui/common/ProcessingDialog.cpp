/*
 * A frameless modal wait dialog with a spinner and a label that refuses every close until
 * dismiss() sets its flag; Spinner turns and repaints itself from its own timer.
 */
#include "ui/common/ProcessingDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ProcessingDialog::ProcessingDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("processingDialog"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(20);
    layout->addWidget(new Spinner(this), 0, Qt::AlignHCenter);
    auto* label = new QLabel(tr("Please wait..."), this);
    label->setObjectName(QStringLiteral("processingText"));
    layout->addWidget(label, 0, Qt::AlignHCenter);
    // The fixed-size constraint makes the dialog exactly as large as the layout asks for: the
    // 56x56 spinner, the label, the spacing and the margins.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ProcessingDialog::dismiss() {
    // The flag is set before done(), so from here on reject() and closeEvent() let this close and
    // any later one through.
    dismissing_ = true;
    done(QDialog::Accepted);
}

void ProcessingDialog::reject() {
    // Escape and the window's close button: the wait dialog stays until its caller is done.
    if (dismissing_)
        QDialog::reject();
}

void ProcessingDialog::closeEvent(QCloseEvent* event) {
    if (dismissing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spinner"));
    // Each 16 ms tick turns the arc 6 degrees, so a full turn takes 60 ticks, about 0.96 s.
    startTimer(16);
}

void Spinner::timerEvent(QTimerEvent*) {
    angle_ = (angle_ + 6) % 360;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 5 px inset keeps the 5 px pen inside the widget; the negative start angle moves the
    // 100-degree arc clockwise as angle_ grows.
    const QRectF box = QRectF(rect()).adjusted(5, 5, -5, -5);
    p.setPen(QPen(QColor(255, 255, 255, 40), 5));
    p.drawEllipse(box);
    p.setPen(QPen(QColor(0x21, 0x96, 0xF3), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(box, -angle_ * 16, 100 * 16);
}
