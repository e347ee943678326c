#pragma once

#include <QString>
#include <cstdint>

struct DrillOptions {
    int trials = 100;
    std::uint64_t seed = 1;
    int minKillMs = 20;  // the kill comes this long after the worker is ready, at the earliest
    int maxKillMs = 450; // and at the latest
    int productsA = 150; // the two catalogues the downloads alternate between
    int productsB = 260;
    QString dataDir; // empty: a temporary folder, kept when an invariant failed
    bool verbose = false;
};

// Runs the drill; prints one line per failed invariant and the summary. Returns 0 when every invariant held.
int runDrill(const DrillOptions& options);
