#pragma once

namespace testsupport {

// Delivers every event already posted, and the ones those post in turn, before returning: a marker is posted
// behind them and the loop runs until it arrives (twice, so that what the first round queued is delivered too).
// For "nothing happened" checks once the step that would have done it has ended: what it queued has run by then.
void processPendingEvents();

} // namespace testsupport
