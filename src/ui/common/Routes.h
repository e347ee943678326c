#pragma once

// Names of the navigator's routes.
namespace Routes {
inline constexpr const char* splash = "/";
inline constexpr const char* printSettings = "/print-settings";
inline constexpr const char* printReceipt = "/print-receipt";
inline constexpr const char* orderDisplays = "/order-displays";
inline constexpr const char* customers = "/customers";
inline constexpr const char* salesLog = "/sales-log";
inline constexpr const char* refund = "/refund";
// The screens a sign-in and a sign-out lead to.
inline constexpr const char* home = "/home";
inline constexpr const char* signIn = "/sign-in";
} // namespace Routes
