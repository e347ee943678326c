/*
 * Finds the till's INI file and turns it into an AppConfig. locate picks the path from the
 * arguments, the environment or the data folder. loadFile has readIni parse the file into
 * lowercased section/key pairs and then checks each value. A bad value is never fatal: the field
 * keeps its default and a line goes into problems, which reportProblems logs later.
 */
#include "store/AppConfig.h"

#include "common/AppPaths.h"
#include "common/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A small INI reader of our own: values are taken literally (QSettings would split at commas and unescape),
// so a password may hold any character. "; ..." after whitespace ends a value unless the value is quoted.
QHash<QString, QString> readIni(const QString& path) {
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QString section;
    // Whitespace followed by ; or # up to the end of the line is a comment; a ; with no space
    // before it, as in pass;word, stays in the value.
    static const QRegularExpression inlineComment(QStringLiteral("\\s+[;#].*$"));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // Text between [ and the first ] is lowercased, so [BackOffice] gives backoffice; keys
        // read before any header are stored as /key.
        if (line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']'))) {
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no = is skipped, and so is one that starts with = (an empty key).
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        // A quoted value ends at the next quote, so "a;b" x gives a;b; an unclosed quote keeps the
        // rest without its opening quote.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"'))) {
            const qsizetype close = value.indexOf(QLatin1Char('"'), 1);
            value = close > 0 ? value.mid(1, close - 1) : value.mid(1);
        } else {
            value.remove(inlineComment);
            value = value.trimmed();
        }
        // Lookups must use lowercase names such as backoffice/posurl; when a key repeats, the last
        // value wins.
        values.insert(section + QLatin1Char('/') + key, value);
    }
    return values;
}

// An address with a host; trailing slashes are dropped so callers can append paths. httpsOnly refuses plain
// http:// (the back-office commands carry the account's API key).
QString readUrl(const QHash<QString, QString>& ini, const QString& key, bool httpsOnly, QStringList& problems) {
    QString text = ini.value(key).trimmed();
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A well-formed http address is refused with its own message when https is required; a
    // malformed one falls through to the general check below.
    if (httpsOnly && scheme == QLatin1String("http") && url.isValid() && !url.host().isEmpty()) {
        problems << QStringLiteral("quillmart.ini: ") + key + QStringLiteral(" must be an https:// address (") + text +
                        QStringLiteral("); it is ignored and the back office cannot be reached");
        return {};
    }
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty()) {
        problems << QStringLiteral("quillmart.ini: ") + key + QStringLiteral(" is not an http(s) address (") + text +
                        QStringLiteral("); it is ignored");
        return {};
    }
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

QString AppConfig::defaultCaFile() {
    return assetsDir() + QStringLiteral("/godaddy_ca.pem");
}

QString AppConfig::locate(const QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A --config given as the last argument, with no path after it, is ignored and the search
        // goes on.
        if (arg == QLatin1String("--config") && i + 1 < args.size())
            return args[i + 1];
        if (arg.startsWith(QLatin1String("--config=")))
            return arg.mid(9);
    }
    const QString env = qEnvironmentVariable("QUILLMART_CONFIG");
    if (!env.isEmpty())
        return env;
    return appDataDir() + QStringLiteral("/quillmart.ini");
}

AppConfig AppConfig::load(const QStringList& args) {
    return loadFile(locate(args));
}

AppConfig AppConfig::loadFile(const QString& path) {
    AppConfig config;
    config.caFile = defaultCaFile();
    // A named file that does not exist is reported once, and every field keeps its default with
    // sourcePath left empty.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (!path.isEmpty())
            config.problems << QStringLiteral("quillmart.ini not found at ") + path +
                                   QStringLiteral("; using defaults");
        return config;
    }
    config.sourcePath = QFileInfo(path).absoluteFilePath();
    const auto ini = readIni(path);

    // The two back-office addresses must be https; the update site may also be plain http.
    config.posUrl = readUrl(ini, QStringLiteral("backoffice/posurl"), true, config.problems);
    config.authUrl = readUrl(ini, QStringLiteral("backoffice/authurl"), true, config.problems);
    config.updateSiteUrl = readUrl(ini, QStringLiteral("update/siteurl"), false, config.problems);

    const QString ca = ini.value(QStringLiteral("backoffice/cafile")).trimmed();
    if (!ca.isEmpty()) {
        // A relative path is taken from the folder of the configuration file.
        config.caFile = QDir::isAbsolutePath(ca) ? ca : QFileInfo(path).absoluteDir().filePath(ca);
    }

    const QString updateCa = ini.value(QStringLiteral("update/cafile")).trimmed();
    if (!updateCa.isEmpty())
        config.updateCaFile =
            QDir::isAbsolutePath(updateCa) ? updateCa : QFileInfo(path).absoluteDir().filePath(updateCa);

    // Kept as written even when it is not a key: the update check then refuses to run rather than run unchecked.
    config.updatePublicKey = ini.value(QStringLiteral("update/publickey")).trimmed();
    if (!config.updatePublicKey.isEmpty()) {
        const auto key =
            QByteArray::fromBase64Encoding(config.updatePublicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Text that is not valid base64, or that decodes to anything but 32 bytes, is reported but
        // still kept in the field.
        if (!key || key.decoded.size() != 32)
            config.problems << QStringLiteral("quillmart.ini: update/publicKey is not an Ed25519 public key in base64 "
                                              "(32 bytes); the update check will refuse to run");
    }

    const QString offline = ini.value(QStringLiteral("offline/password"));
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    // Only exactly four digits are accepted, so 12345 or 12a4 are reported and the password is
    // left empty; the message never includes the value.
    if (fourDigits.match(offline).hasMatch())
        config.offlinePassword = offline;
    else if (!offline.isEmpty())
        config.problems << QStringLiteral(
            "quillmart.ini: offline/password is not four digits; offline sign-in password not set");

    // Stored exactly as read, with no check; a missing key gives an empty string.
    config.backupPassword = ini.value(QStringLiteral("backup/password"));
    return config;
}

void AppConfig::reportProblems() const {
    for (const QString& problem : problems)
        diagnostic(problem);
}
