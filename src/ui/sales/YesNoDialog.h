#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// A confirmation with the buttons "No" (nothing happens) and "Yes", over context. Enter answers Yes, Escape No.
// The dialog is named "yesNoDialog", its buttons "noButton" and "yesButton".
QCoro::Task<bool> askYesNo(QWidget* context, const QString& title, const QString& text);
