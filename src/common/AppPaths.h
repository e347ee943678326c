#pragma once

#include <QString>

// The per-user application-support folder: QUILLMART_DATA_DIR when set, else the platform's
// AppLocalDataLocation for Pennywell/Quillmart. Empty when neither can be determined.
QString appDataDir();

// The folder of the running program (assets/ lives beside it).
QString programDir();
