#pragma once

#include "backoffice/BackofficeContext.h"

class AppContext;

// The back-office link's view of the holder tree. The link knows the context; the context does not know the link.
BackofficeContext backofficeContext(AppContext& ctx);

// Start-up steps 6 and 7: the connectivity watcher (with a callback that ignores the state) and the 10-second
// upload timer. Both are kept by ctx (connectivity(), uploads()) and run until the program ends.
void startBackofficeServices(AppContext& ctx);
