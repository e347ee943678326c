#pragma once

#include <QString>

class QWidget;

// The program's window that context belongs to: the outermost ancestor, so that a dialog opened over the main
// window leads back to the main window rather than to itself.
QWidget* rootWindow(const QWidget* context);

// Text that may come from outside the program (a server's message, a product or customer name, an error) is shown
// as it is, never read as markup: labels that show it use Qt::PlainText, and a tool tip gets plainToolTip(text)
// (Qt reads any tool tip that looks like markup as markup).
QString plainToolTip(const QString& text);

// The red message bar near the top of context's window, used for every kind of message on the screens. Bars are
// queued: one asked for while another is visible follows it.
void showCustomSnackBar(QWidget* context, const QString& message);

// The standard (dark, bottom) message bar; the sign-in screen reports in it.
void showMessageBar(QWidget* context, const QString& message);

// A modal "Please wait..." dialog over context's window. Clicking outside it or pressing Escape does not close
// it: only hideDialog does. Open it before a long operation and close it on every outcome.
void showProcessingDialog(QWidget* context);

// Closes the most recent processing dialog of context's window. When none is open it does nothing (it never
// closes a screen instead).
void hideDialog(QWidget* context);
