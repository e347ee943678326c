#pragma once

#include <qcoro/qcorotask.h>

class AppContext;
class QWidget;

// The drawer's maintenance entries as the program runs them: the dialogs (ui/maintenance) with this installation's
// settings and the run's database.

// "Check for Updates" with the installation's [update] settings and the program's own version.
QCoro::Task<void> checkForUpdate(QWidget* context, AppContext& ctx);
// "Diagnostics" with the installation's backup password, the live database and the Downloads folder.
QCoro::Task<void> backupDatabase(QWidget* context, AppContext& ctx);
