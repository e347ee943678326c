// The till's installation file, as an installer or a shop owner may have written it, through the reader start-up
// uses. Whatever the file holds, the addresses that carry the API key stay https, the offline password is four
// digits or not set, and the reader does not fail.
#include "FuzzSupport.h"

#include "store/AppConfig.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QString path;

void checkAddress(const QString& address, bool httpsOnly, const QString& file) {
    if (address.isEmpty())
        return;
    const QUrl url(address, QUrl::StrictMode);
    FUZZ_CHECK(url.isValid() && !url.host().isEmpty(), file);
    const QString scheme = url.scheme().toLower();
    FUZZ_CHECK(scheme == QLatin1String("https") || (!httpsOnly && scheme == QLatin1String("http")), file);
    FUZZ_CHECK(!address.endsWith(QLatin1Char('/')), file);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::startQt();
    static QTemporaryDir dir;
    path = dir.filePath(QStringLiteral("quillmart.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const AppConfig config = AppConfig::loadFile(path);
    const QString shown = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FUZZ_CHECK(!config.sourcePath.isEmpty(), shown);
    checkAddress(config.posUrl, true, shown);
    checkAddress(config.authUrl, true, shown);
    checkAddress(config.updateSiteUrl, false, shown);
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    FUZZ_CHECK(config.offlinePassword.isEmpty() || fourDigits.match(config.offlinePassword).hasMatch(), shown);
    FUZZ_CHECK(!config.caFile.isEmpty(), shown);
    return 0;
}
