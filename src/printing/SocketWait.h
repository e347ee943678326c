#pragma once

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <chrono>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

// Waits until the socket is connected or has failed (refused, unknown host), at most `timeout`. True when
// connected; false on failure or when the time ran out (the socket's error() tells which).
inline QCoro::Task<bool> waitUntilConnected(QAbstractSocket& socket, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (left.count() <= 0)
            co_return false;
        co_await qCoro(&socket, &QAbstractSocket::stateChanged, left);
    }
    co_return socket.state() == QAbstractSocket::ConnectedState;
}
