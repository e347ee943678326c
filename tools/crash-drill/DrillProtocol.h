#pragma once

// The lines the worker writes to the drill, one per event, over its stdout pipe.
namespace drill {
inline constexpr const char* kReady = "READY";         // the database is open: the kill clock starts
inline constexpr const char* kDoing = "DOING";         // DOING <action>: what the worker starts now
inline constexpr const char* kSale = "SALE";           // SALE <file name> <row id> <order lines> <amount>: stored
inline constexpr const char* kCatalogue = "CATALOGUE"; // CATALOGUE <A|B>: a download replaced the tables
inline constexpr const char* kCustomer = "CUSTOMER";   // CUSTOMER <name>: a customer added on the till was stored
inline constexpr const char* kTillLog = "TILLLOG";     // TILLLOG <log date, T between date and time>: stored
inline constexpr const char* kError = "ERROR";         // ERROR <text>: an action failed where it must not
inline constexpr const char* kDrained = "DRAINED";     // the last start uploaded everything
} // namespace drill
