/*
 * Converts a fault configuration to and from JSON and decides, request by request, whether it
 * applies. set installs a configuration and restarts the per-configuration counters. next is
 * called once per request and returns either an empty configuration or the active one, counting
 * the fault both in a running total and since the last set.
 */
#include "SimFaults.h"

#include <stdexcept>

using nlohmann::ordered_json;

FaultConfig FaultConfig::fromJson(const ordered_json& json) {
    FaultConfig c;
    if (!json.is_object())
        throw std::invalid_argument("fault configuration must be a JSON object");
    // Each member is optional and falls back to its default; a member of the wrong type makes
    // value() throw, and the exception reaches the caller.
    c.delayMs = json.value("delayMs", 0);
    c.status = json.value("status", 0);
    c.nonJson = json.value("nonJson", false);
    c.refuse = json.value("refuse", false);
    c.instatus = json.value("instatus", false);
    c.close = json.value("close", false);
    c.reset = json.value("reset", false);
    c.body = json.value("body", std::string());
    c.contentType = json.value("contentType", std::string());
    c.endless = json.value("endless", false);
    c.everyNth = json.value("everyNth", 0);
    c.limit = json.value("limit", 0);
    c.after = json.value("after", 0);
    if (json.contains("commands")) {
        // Every entry of "commands" must be a string, or get<std::string> throws.
        for (const auto& name : json.at("commands"))
            c.commands << QString::fromStdString(name.get<std::string>());
    }
    return c;
}

ordered_json FaultConfig::toJson() const {
    ordered_json names = ordered_json::array();
    for (const auto& name : commands)
        names.push_back(name.toStdString());
    return {{"delayMs", delayMs},
            {"status", status},
            {"nonJson", nonJson},
            {"refuse", refuse},
            {"instatus", instatus},
            {"close", close},
            {"reset", reset},
            {"everyNth", everyNth},
            {"limit", limit},
            {"after", after},
            {"commands", names},
            {"body", body},
            {"contentType", contentType},
            {"endless", endless}};
}

void SimFaults::set(const FaultConfig& config) {
    config_ = config;
    // faulted_ is not reset here: it is a running total across configurations, while the other two
    // counters restart with each new configuration.
    eligible_ = 0;
    faultedSinceSet_ = 0;
}

FaultConfig SimFaults::next(const QString& command) {
    if (!config_.any())
        return {};
    // A request outside a non-empty command list passes through without advancing eligible_, so
    // after and everyNth count only the listed commands.
    if (!config_.commands.isEmpty() && !config_.commands.contains(command))
        return {};
    if (config_.limit > 0 && faultedSinceSet_ >= config_.limit)
        return {};
    // Example with after 2 and everyNth 3: eligible requests 1 and 2 pass, request 3 is faulted, 4
    // and 5 pass, and 6 is faulted. With limit 1 added, every request after the third returns
    // early here and is never faulted.
    ++eligible_;
    if (eligible_ <= config_.after)
        return {};
    if (config_.everyNth > 1 && eligible_ % config_.everyNth != 0)
        return {};
    ++faulted_;
    ++faultedSinceSet_;
    return config_;
}
