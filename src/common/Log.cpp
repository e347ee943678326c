/*
 * Two loggers. diagnostic goes through Qt's info channel; cl formats with clLine and prints to
 * stderr only when NDEBUG is not defined.
 */
#include "common/Log.h"

#include <QDebug>
#include <cstdio>

void diagnostic(const QString& message) {
    qInfo().noquote() << message;
}

QString clLine(const QString& message, const QString& title, const std::optional<nlohmann::ordered_json>& json) {
    const QString heading = title.isEmpty() ? QString() : title + QStringLiteral(" :");
    const QString jsonPart = json ? QString::fromStdString(json->dump(5)) : QString();
    // Title "Sync" and message "done" give "Sync :: done " with a trailing space; no title gives
    // ": done ".
    return heading + QStringLiteral(": ") + message + QLatin1Char(' ') + jsonPart;
}

void cl(const QString& message, const QString& title, const std::optional<nlohmann::ordered_json>& json) {
#ifndef NDEBUG
    std::fprintf(stderr, "%s\n", clLine(message, title, json).toLocal8Bit().constData());
#else
    Q_UNUSED(message);
    Q_UNUSED(title);
    Q_UNUSED(json);
#endif
}
