#pragma once

#include "SimCatalogue.h"
#include "SimStore.h"

#include <QString>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

// The back office's command handling, free of HTTP: a decoded request in, a reply object out. It answers the
// authentication service, the POS API and the configuration API the way the till reads them, checks the API
// key of every POS and configuration command, and keeps what the till delivers in the SimStore.
class BackOffice {
public:
    enum class Endpoint { Authentication, Pos, Configuration };

    struct Result {
        int status = 200;
        nlohmann::ordered_json reply;
    };

    BackOffice(SimCatalogue catalogue, SimStore& store, QString apiKey);

    Result handle(Endpoint endpoint, const nlohmann::ordered_json& body);

    // The answer of a back office that refuses the command (wrong API key, invalid document), in the shape the
    // till reads for that command: uploads and directories get data.status "error", "locationlist" a Status
    // "ERROR", "authenticate" status "error", and "listitemsbylimit" a reply without data (the till does not
    // mistake it for an empty catalogue).
    static nlohmann::ordered_json refusal(const std::string& command, const std::string& message);

    static std::string commandOf(const nlohmann::ordered_json& body);
    // Which stored document a post is (kind and file name), for counting posts; none for other commands.
    static std::optional<std::pair<SimStore::Kind, QString>> documentIdentity(const nlohmann::ordered_json& body);

    const QString& apiKey() const { return apiKey_; }
    const SimCatalogue& catalogue() const { return catalogue_; }
    // The most products a "listitemsbylimit" page holds, whatever limit the till asks for (1 to 1000).
    void setMaxPage(int products) { maxPage_ = std::clamp(products, 1, 1000); }

private:
    Result authenticate(const nlohmann::ordered_json& body) const;
    Result pos(const std::string& command, const nlohmann::ordered_json& body);
    Result upload(const std::string& command, const nlohmann::ordered_json& body);
    Result addCustomer(const nlohmann::ordered_json& body);
    nlohmann::ordered_json customerDirectory(const std::string& phone) const;

    SimCatalogue catalogue_;
    SimStore& store_;
    QString apiKey_;
    int maxPage_ = 1000;
};
