#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Questions a module asks the cashier. The screens reach them through AppContext::prompts(), so a test can answer
// them without a dialog; the program uses dialogs (ui/common DialogCashierPrompts).
class CashierPrompts {
public:
    virtual ~CashierPrompts() = default;
    // The PIN dialog: yes when the entered user name and PIN match a user.
    virtual QCoro::Task<bool> authenticate(QWidget* context) = 0;
    // A yes/no question with a Cancel and an OK button; any other way of closing it is no.
    virtual QCoro::Task<bool> confirm(QWidget* context, const QString& title, const QString& text) = 0;
    // The same for a question whose yes destroys something: Cancel is the default button, so a stray Enter says no.
    virtual QCoro::Task<bool> confirmDestructive(QWidget* context, const QString& title, const QString& text) {
        return confirm(context, title, text);
    }
};
