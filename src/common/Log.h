#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The diagnostic print function: one line to the diagnostic log (app_log.txt once logging is set up,
// the console before that). Every diagnostic that must survive goes through here.
void diagnostic(const QString& message);

// The developer-console logger. Writes "<title> :: <message> <json>" to stderr in debug builds only;
// release builds drop it, so nothing written here reaches the user or the diagnostic log.
void cl(const QString& message, const QString& title = {},
        const std::optional<nlohmann::ordered_json>& json = std::nullopt);

// The text cl() would print; exposed so its layout can be checked.
QString clLine(const QString& message, const QString& title = {},
               const std::optional<nlohmann::ordered_json>& json = std::nullopt);
