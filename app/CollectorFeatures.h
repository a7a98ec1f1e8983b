#pragma once
// Plugs the marketplace collectors into the main window's feature buttons.
#include "collect/CollectorConfig.h"

namespace corvanta {

void RegisterCollectorFeatures(const CollectorConfig& config);

}  // namespace corvanta
