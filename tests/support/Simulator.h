#pragma once

// The back-office simulator as the tests set it up. Header only: the test programs that use it link
// quillmart_simtesting themselves.

#include "backoffice-sim/testing/SimProcess.h"
#include "store/AppConfig.h"
#include "support/TestSupport.h"

namespace testsupport {

// A simulator serving the sample catalogue (tests/fixtures/backoffice-sim/catalogue.json) instead of a generated one.
inline simtesting::SimOptions sampleCatalogueSimulator() {
    simtesting::SimOptions options;
    options.catalogueFile = fixturePath(QStringLiteral("backoffice-sim/catalogue.json"));
    return options;
}

// A till's installation settings pointing at the simulator: its address for both services, trusting its test CA.
inline AppConfig simulatorConfig(const simtesting::SimProcess& sim) {
    AppConfig config;
    config.posUrl = sim.baseUrl().toString();
    config.authUrl = sim.baseUrl().toString();
    config.caFile = sim.caFile();
    return config;
}

} // namespace testsupport
