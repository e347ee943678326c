#pragma once

// The catalogue sizes a benchmark program runs at, so that one run shows how each figure grows with the catalogue:
// the environment value QUILLMART_BENCH_PRODUCTS (sizes separated by commas, e.g. "100000" or "10000,1000000"),
// else 10,000, 100,000 and 1,000,000.
#include <QByteArray>
#include <QList>
#include <benchmark/benchmark.h>
#include <vector>

inline std::vector<int> benchCatalogueSizes() {
    std::vector<int> sizes;
    for (const QByteArray& part : qgetenv("QUILLMART_BENCH_PRODUCTS").split(',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok && n > 0)
            sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    return sizes;
}
