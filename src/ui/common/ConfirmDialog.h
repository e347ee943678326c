#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// A question with "Cancel" (no) and "OK" (yes) over context's window; any other way of closing it is no.
// Buttons are named "cancelButton" and "okButton", the dialog "confirmDialog". Enter presses OK, or Cancel when
// cancelIsDefault (for questions whose yes destroys something).
QCoro::Task<bool> showConfirmDialog(QWidget* context, const QString& title, const QString& text,
                                    bool cancelIsDefault = false);
