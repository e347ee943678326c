/*
 * Builds back-office errors whose message becomes the std::runtime_error text, and maps each kind
 * to the exception name used in error replies and logs.
 */
#include "backoffice/ApiError.h"

// Config and Handshake errors are set to NotSent whatever the caller passes, so nothingSent()
// holds for them in every case.
ApiError::ApiError(Kind kind, const QString& message, Delivery delivery)
    : std::runtime_error(message.toStdString()), kind_(kind),
      delivery_(kind == Kind::Config || kind == Kind::Handshake ? Delivery::NotSent : delivery) {}

QString ApiError::kindName() const {
    return kindName(kind_);
}

QString ApiError::kindName(Kind kind) {
    switch (kind) {
    case Kind::Socket:
        return QStringLiteral("SocketException");
    case Kind::Timeout:
        return QStringLiteral("TimeoutException");
    case Kind::Http:
        return QStringLiteral("HttpException");
    case Kind::Format:
        return QStringLiteral("FormatException");
    case Kind::Handshake:
        return QStringLiteral("HandshakeException");
    case Kind::Config:
        return QStringLiteral("ConfigurationException");
    case Kind::Other:
        break;
    }
    return QStringLiteral("Exception");
}
