#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Starts a coroutine that nobody awaits ("fire and forget", e.g. from a button click). QCoro keeps the
// exception of an un-awaited task to itself, so this wrapper catches it and writes it with logError.
void startGuarded(QCoro::Task<void>&& task, const QString& what = {});
