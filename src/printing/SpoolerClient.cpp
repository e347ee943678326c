#include "printing/SpoolerClient.h"

SpoolerClient& SpoolerClient::shared() {
    static std::unique_ptr<SpoolerClient> instance = create();
    return *instance;
}
