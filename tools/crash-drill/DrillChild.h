#pragma once

#include <QString>
#include <cstdint>

struct ChildOptions {
    QString dataDir;
    QString posUrlA; // uploads, directory and catalogue A
    QString posUrlB; // catalogue B
    QString caFile;
    QString apiKey;
    std::uint64_t seed = 0;
    bool drain = false; // upload until nothing waits, then exit
};

// Runs the worker in this process (the drill starts the same program with --child). Returns the exit code.
int runChild(const ChildOptions& options);
