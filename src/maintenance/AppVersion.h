#pragma once

#include <QString>

// The program's own version ("major.minor.patch"), taken from the build.
QString applicationVersion();
