#pragma once

#include "backoffice/BackofficeContext.h"

class AppContext;

// The back-office link's view of the holder tree.
BackofficeContext backofficeContext(AppContext& ctx);

// Start-up steps 6 and 7: the connectivity watcher (with a callback that ignores the state) and the 10-second
// upload timer. Both services are kept in ctx's service registry and run until the program ends.
void startBackofficeServices(AppContext& ctx);

// setupLocator's back-office entries: AuthenticationAPI (created on first request, with the HTTPS client of
// CustomHttpClient) and UpdateUnsentTransactionsService (one instance, no operations).
void registerBackofficeServices(AppContext& ctx);

// Registered in the service registry; it has no operations of its own.
class UpdateUnsentTransactionsService {};
