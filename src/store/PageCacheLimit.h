#pragma once

#include <QString>

class AppDatabase;

// Holds the connection's page cache to a size while it lives, then gives back the size it had. For writes of many
// rows whose pages are not read again soon (a catalogue coming in, an index built in one pass): the till's cache is
// 32 MB, which such a write fills with pages that selling never reads, and a smaller one writes no slower.
// Nested limits each give back the size they found.
class PageCacheLimit {
public:
    // Throws DatabaseError when the size cannot be set.
    PageCacheLimit(AppDatabase& db, int kibibytes);
    ~PageCacheLimit();
    PageCacheLimit(const PageCacheLimit&) = delete;
    PageCacheLimit& operator=(const PageCacheLimit&) = delete;

    // The limit a catalogue write holds the cache to.
    static constexpr int catalogueWriteKiB = 4096;

private:
    AppDatabase& db_;
    QString kept_; // the cache_size value found, as SQLite reports it
};
