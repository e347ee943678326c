#pragma once

#include "till/TillSession.h"

#include <QCoro/QCoroTask>

class QWidget;

// The till-session dialogs the sales screen opens. Each is modal over parent, cannot be dismissed and completes
// when its amount has been recorded.

// "Enter Opening Cash": stores the OPEN row.
QCoro::Task<void> showOpenCloseDialog(QWidget* parent, TillSession session);
// "Please input the cash to be Withdrawn from the Drawer": stores a WITHDRAWAL row.
QCoro::Task<void> showCashWithdrawalDialog(QWidget* parent, TillSession session);
// "Please input the cash balance in the Drawer": stores the CLOSE row, then shows the team summary; its
// "Close Register" stores the close-of-day log and replaces every screen by the sign-in screen.
QCoro::Task<void> showClosingBalanceDialog(QWidget* parent, TillSession session);

// The team summary alone (as after a closing), then the sign-out.
QCoro::Task<void> showTeamSummaryDialog(QWidget* parent, TillSession session);
