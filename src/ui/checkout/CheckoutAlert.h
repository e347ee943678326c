#pragma once

#include <QString>

class QWidget;

// The checkout dialogs' refusal alert: title "Checkout", the message and one "OK" button. Opened without a nested
// event loop; it deletes itself when closed.
void showCheckoutAlert(QWidget* parent, const QString& message);

// Builds a labelled amount box ("Balance Amount" over its value) as used by the checkout dialogs; the value label
// gets valueObjectName.
class QLabel;
QWidget* makeAmountBox(const QString& caption, const QString& valueObjectName, QLabel** valueLabel, QWidget* parent);
