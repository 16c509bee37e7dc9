/*
 * Keeps the one pace factor that Fill.h's fillStep multiplies into a bar's gain.
 */
#include "targets/Fill.h"

#include <algorithm>
#include <cmath>

namespace mesarion::targets {

namespace {

float gPace = 1.0F;

}  // namespace

// Clamping would let NaN through, so non-finite factors become 1 first.
void setPace(float factor) { gPace = std::isfinite(factor) ? std::clamp(factor, kMinPace, kMaxPace) : 1.0F; }

float pace() { return gPace; }

}  // namespace mesarion::targets
