#pragma once

#include "backoffice/HttpClient.h"

#include <QString>
#include <memory>

// Makes the HTTPS client of every back-office request: it trusts only the authorities of the configured
// PEM file (AppConfig caFile, by default assets/godaddy_ca.pem beside the program). When that file is missing,
// unreadable or holds no certificate, it prints "Failed to create custom client: <why>" to the console and
// returns a client that trusts the platform's usual authorities instead.
class CustomHttpClient {
public:
    static std::shared_ptr<HttpClient> createCustomHttpClient(const QString& caFile);
};
