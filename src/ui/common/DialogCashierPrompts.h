#pragma once

#include "app/CashierPrompts.h"

class AppContext;

// The cashier answers with the real dialogs: the PIN dialog and the Cancel/OK confirmation.
class DialogCashierPrompts : public CashierPrompts {
public:
    explicit DialogCashierPrompts(AppContext& ctx) : ctx_(ctx) {}
    QCoro::Task<bool> authenticate(QWidget* context) override;
    QCoro::Task<bool> confirm(QWidget* context, const QString& title, const QString& text) override;
    QCoro::Task<bool> confirmDestructive(QWidget* context, const QString& title, const QString& text) override;

private:
    AppContext& ctx_;
};
