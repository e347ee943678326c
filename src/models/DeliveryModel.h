#pragma once

#include <QString>

// The customer and reference details of a refund, carried by the refund document.
struct DeliveryModel {
    QString custCode;
    QString fileName;
    QString custName;
    QString referenceNumber;
    QString phoneNumber; // "" when the customer has none
    QString email;       // "" when the customer has none
    QString invoiceNumber;
};
