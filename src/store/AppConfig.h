#pragma once

#include <QString>
#include <QStringList>

// The till's installation file quillmart.ini, found by --config PATH (or --config=PATH), then the environment
// variable QUILLMART_CONFIG, then appDataDir()/quillmart.ini. A missing file gives the defaults.
// Unreadable values fall back to their defaults and are listed in problems (one line each), which start-up writes
// to the diagnostic log once the log is open (reportProblems); the two passwords are never logged. A back-office
// address must be https://.
struct AppConfig {
    QString posUrl;          // [backoffice] posUrl: POS API and configuration API host; "" when not set
    QString authUrl;         // [backoffice] authUrl: authentication service host; "" when not set
    QString caFile;          // [backoffice] caFile: default assetsDir()/godaddy_ca.pem
    QString updateSiteUrl;   // [update] siteUrl; "" when not set
    QString updateCaFile;    // [update] caFile: an extra trusted CA besides the system's; "" when not set
    QString updatePublicKey; // [update] publicKey: the Ed25519 key (base64) the feed must be signed with; "" = none
    QString offlinePassword; // [offline] password: four digits, "" when not set or not four digits
    QString backupPassword;  // [backup] password; "" when not set
    QString sourcePath;      // the file that was read ("" when none was found)
    QStringList problems;    // what was wrong with the file, for the diagnostic log

    // Writes each problem as a diagnostic line.
    void reportProblems() const;

    static AppConfig load(const QStringList& args);
    // Reads one file (missing file: defaults).
    static AppConfig loadFile(const QString& path);
    // The file load() would read.
    static QString locate(const QStringList& args);
    static QString defaultCaFile();
};
