#pragma once

#include <QString>
#include <stdexcept>

// A failure of a back-office request. The kind decides what the background upload does with the row:
// no reply at all (socket, timeout) leaves it waiting, everything else is recorded in the row.
class ApiError : public std::runtime_error {
public:
    enum class Kind {
        Socket,    // unreachable, refused, reset: the request got no reply
        Timeout,   // our own time limit elapsed
        Http,      // a reply with a status the caller does not accept
        Format,    // a reply that is not the JSON the caller expects
        Handshake, // TLS: the server's certificate was not trusted
        Config,    // no usable back-office address is configured
        Other,
    };

    // How far a failed request got: whether the server can have received it.
    enum class Delivery {
        NotSent,   // nothing can have reached the server (no address, refused, host unknown, TLS handshake failed)
        MaybeSent, // the request was written, or it is unknown whether it was (closed, reset or timed out after)
    };

    ApiError(Kind kind, const QString& message, Delivery delivery = Delivery::MaybeSent);

    Kind kind() const { return kind_; }
    Delivery delivery() const { return delivery_; }
    bool nothingSent() const { return delivery_ == Delivery::NotSent; }
    // The kind's name as it appears in error replies and logs ("SocketException", ...).
    QString kindName() const;
    QString text() const { return QString::fromUtf8(what()); }

    static QString kindName(Kind kind);

private:
    Kind kind_;
    Delivery delivery_;
};
