/*
 * Builds the HTTP client used for back-office requests. The client trusts only the certificates
 * parsed from the PEM file at caFile. When the path is empty, cannot be opened or yields no
 * certificate, the reason is logged and a default-constructed client is returned instead.
 */
#include "backoffice/CustomHttpClient.h"

#include "common/Log.h"

#include <QFile>
#include <QSslCertificate>

std::shared_ptr<HttpClient> CustomHttpClient::createCustomHttpClient(const QString& caFile) {
    QString failure;
    if (caFile.isEmpty()) {
        failure = QStringLiteral("no certificate file is configured");
    } else {
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("cannot read %1: %2").arg(caFile, file.errorString());
        } else {
            const QList<QSslCertificate> authorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
            // One parsed certificate is enough, and every certificate in the file is handed to the
            // client.
            if (!authorities.isEmpty())
                return std::make_shared<HttpClient>(authorities);
            failure = QStringLiteral("no PEM certificate in %1").arg(caFile);
        }
    }
    cl(QStringLiteral("Failed to create custom client: ") + failure);
    return std::make_shared<HttpClient>();
}
