#pragma once

#include "models/ProductModel.h"

#include <QtGlobal>

// Figures the selling dialogs show beside the priced sale (selling/PricedSale.h), priced by its rules, in cents.

// The manual price change's discount field: the line as charged under its tier; without a tier only its options.
qint64 tierFieldCents(const ProductModel& line);

// What an option's card in the options popup shows: what the chosen pieces cost with tax; until some are chosen,
// what one piece costs.
qint64 optionCardCents(const ProductModel& option);
