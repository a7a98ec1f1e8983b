#pragma once
// The gate a user passes once: only the stored answer "已同意" opens the program.
#include <functional>

#include "platform/DisclaimerSettings.h"

namespace corvanta {

class AgreementWindow;

// Shows the agreement and returns when it is closed; by default a modal exec().
using AgreementPresenter = std::function<void(AgreementWindow&)>;

// True when the stored answer is "已同意", after showing the agreement if it was not.
bool DisclaimerGate(DisclaimerSettings& settings, const AgreementPresenter& present = {});

}  // namespace corvanta
