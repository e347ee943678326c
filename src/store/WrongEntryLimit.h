#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>

class Preferences;

// Slows down the guessing of a secret a cashier types (a PIN, the offline sign-in password). The first
// freeTries wrong entries in a row cost nothing; the one that reaches it starts a wait of 30 s before the next entry
// is checked, and each further wrong entry doubles it, up to 15 minutes. A right entry ends the streak. A keyboard
// that types all 10,000 PINs thus needs months instead of minutes.
//
// The streak is kept in the preference store under "wrongEntries/<name>/..." (kept across sign-out, see
// Preferences::clear), so a restart of the program does not reset it. Times are UTC; a wait read back longer than
// the longest one (a clock set back) counts as the longest.
class WrongEntryLimit {
public:
    static constexpr int freeTries = 5;
    static constexpr std::chrono::seconds firstWait{30};
    static constexpr std::chrono::seconds longestWait{15 * 60};
    // The group of the preference keys; Preferences::clear keeps it.
    static constexpr const char* preferenceGroup = "wrongEntries";

    using Clock = std::function<QDateTime()>;
    // name tells the kinds apart ("pin", "offlinePassword") and names them in the log line.
    WrongEntryLimit(Preferences& preferences, QString name, QString what, Clock clock = {});

    // How long the next entry has to wait before it may be checked (zero: it may be checked now).
    std::chrono::seconds remainingWait() const;
    // Records a wrong entry and returns the wait it starts (zero while the streak is shorter than freeTries).
    // The first wait of a streak writes one line to the diagnostic log; later ones of the same streak do not.
    std::chrono::seconds recordWrong();
    // Records a right entry: the streak ends.
    void recordRight();
    int wrongInARow() const;

    // The wait after n wrong entries in a row.
    static std::chrono::seconds waitAfter(int wrongInARow);
    // "0:30", "14:59": minutes and seconds, rounded up.
    static QString waitText(std::chrono::seconds wait);

private:
    QString key(const char* part) const;
    QDateTime now() const;

    Preferences& preferences_;
    QString name_;
    QString what_;
    Clock clock_;
};
