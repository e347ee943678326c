#pragma once

#include <qcoro/qcorotask.h>

class AppContext;

// Signs the till's account out: every preference of the account (user, company details, printer choices, till state)
// is cleared and written at once (the till's own ones stay: Preferences::keptAcrossSignOut()), and the stored API key
// is removed, so the next start asks for a sign-in and uploads wait for the next account's key. A key store that cannot
// remove the key is written to the diagnostic log; the preferences are cleared all the same. Stored sales and refunds
// are kept for the next upload.
QCoro::Task<void> logout(AppContext& ctx);
