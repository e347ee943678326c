#pragma once

// A database that cannot write, made without privileges on the real SQLite file of the till's one connection:
//   Full           the file may not grow (PRAGMA max_page_count at its current size): SQLite says the disk is full
//                  as soon as a write needs one more page;
//   FileSizeLimit  the process may not write past the first byte of any file (RLIMIT_FSIZE, SIGXFSZ ignored): every
//                  write to the database or its log fails as on a failing disk;
//   ReadOnly       the connection may not write (PRAGMA query_only), as with a data file or folder made read-only
//                  (which a test running as root cannot make).
// lift() (or the destructor) gives the space back.

#include "store/AppDatabase.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QVariant>
#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/resource.h>

namespace testsupport {

enum class DiskFault { Full, FileSizeLimit, ReadOnly };

inline const char* diskFaultName(DiskFault fault) {
    switch (fault) {
    case DiskFault::Full:
        return "Full";
    case DiskFault::FileSizeLimit:
        return "FileSizeLimit";
    case DiskFault::ReadOnly:
        return "ReadOnly";
    }
    return "?";
}

class ScopedDiskFault {
public:
    explicit ScopedDiskFault(DiskFault fault) : fault_(fault) {
        switch (fault_) {
        case DiskFault::Full: {
            QSqlQuery q(testDatabase().db());
            if (!q.exec(QStringLiteral("PRAGMA page_count")) || !q.next())
                throw std::runtime_error("cannot read the page count");
            pragma("PRAGMA max_page_count = " + std::to_string(q.value(0).toLongLong()));
            break;
        }
        case DiskFault::FileSizeLimit: {
            if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
                throw std::runtime_error("getrlimit failed");
            previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limited = previous_;
            limited.rlim_cur = 1;
            if (setrlimit(RLIMIT_FSIZE, &limited) != 0)
                throw std::runtime_error("setrlimit failed");
            break;
        }
        case DiskFault::ReadOnly:
            pragma("PRAGMA query_only = 1");
            break;
        }
        active_ = true;
    }
    ~ScopedDiskFault() { lift(); }
    ScopedDiskFault(const ScopedDiskFault&) = delete;
    ScopedDiskFault& operator=(const ScopedDiskFault&) = delete;

    void lift() {
        if (!active_)
            return;
        active_ = false;
        switch (fault_) {
        case DiskFault::Full:
            pragma("PRAGMA max_page_count = 1073741823");
            break;
        case DiskFault::FileSizeLimit:
            setrlimit(RLIMIT_FSIZE, &previous_);
            std::signal(SIGXFSZ, previousHandler_);
            break;
        case DiskFault::ReadOnly:
            pragma("PRAGMA query_only = 0");
            break;
        }
    }

private:
    static void pragma(const std::string& sql) {
        QSqlQuery q(testDatabase().db());
        if (!q.exec(QString::fromStdString(sql)))
            throw std::runtime_error("cannot run " + sql);
    }

    DiskFault fault_;
    bool active_ = false;
    struct rlimit previous_ {};
    void (*previousHandler_)(int) = SIG_DFL;
};

} // namespace testsupport
