#pragma once

#include "SimCatalogue.h"

// Makes a realistic shop catalogue of a chosen size, the same every time for the same size: products
// spread over categories with colours and sales categories, EAN-13 barcodes, weighed deli and produce items
// whose barcode is their 5-digit scale item code, coffee drinks with option products, and quantity-break
// tiers on some products. Also the company, cashier users with PINs, the demo account, customers (with
// "CASH"), contacts and two locations.
SimCatalogue generateCatalogue(int productCount);

// Only the products (and the categories they refer to), to replace those of a loaded catalogue.
void generateProducts(SimCatalogue& catalogue, int productCount);

// EAN-13 check digit of the first twelve digits.
int ean13CheckDigit(const std::string& twelveDigits);
