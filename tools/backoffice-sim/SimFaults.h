#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// Faults the simulator injects into its answers, so the till's error paths can be exercised against a
// real server. One configuration is active at a time; it is set from the command line at start and replaced
// at run time through POST /sim/faults.
struct FaultConfig {
    int delayMs = 0;       // wait this long before answering (the request is still processed)
    int status = 0;        // answer with this HTTP status instead of processing (0: off)
    bool nonJson = false;  // answer 200 with a body that is not JSON, without processing
    bool refuse = false;   // answer with the refusal object of the command, without processing
    bool instatus = false; // process, then add a "\"instatus" member to the reply's data object
    bool close = false;    // close the connection after reading the request, without processing or answering
    bool reset = false;    // reset the connection (TCP RST) after reading the request, without processing or answering
    std::string body;      // answer with exactly this body (status: `status`, else 200), without processing
    std::string contentType; // the Content-Type of a `body` answer (default "application/json; charset=utf-8")
    bool endless = false;    // answer 200 with a JSON body that never ends (no length; stops when the client goes)
    int everyNth = 0;        // fault only every Nth eligible request (0 or 1: every one)
    int limit = 0;           // stop faulting after this many faulted requests (0: no limit)
    int after = 0;           // let this many eligible requests pass unfaulted first (a server that fails mid-way)
    QStringList commands;    // eligible commands; empty: every request except the control endpoint

    bool any() const {
        return delayMs > 0 || status > 0 || nonJson || refuse || instatus || close || reset || !body.empty() || endless;
    }
    // The request is answered (or dropped) without the back office ever handling it.
    bool skipsProcessing() const {
        return status > 0 || nonJson || refuse || close || reset || !body.empty() || endless;
    }

    // Throws std::exception (nlohmann's or std::invalid_argument) on members of the wrong type.
    static FaultConfig fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

// Decides, request by request, whether the active configuration applies.
class SimFaults {
public:
    void set(const FaultConfig& config);
    const FaultConfig& config() const { return config_; }

    // Called once per request with its command name; returns the faults to apply (empty config when none).
    FaultConfig next(const QString& command);

    int faulted() const { return faulted_; }

private:
    FaultConfig config_;
    int eligible_ = 0;
    int faulted_ = 0;
    int faultedSinceSet_ = 0;
};
