#pragma once

#include <QCoro/QCoroTask>
#include <functional>

// Stores the sale held in the cart (payment processing) and completes when it is stored and printed; throws when
// the sale could not be stored. The checkout dialogs get it from their caller so that they never know how.
using PaymentRunner = std::function<QCoro::Task<void>()>;
