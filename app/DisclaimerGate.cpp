/*
 * Shows the agreement only when consent is not yet stored, then answers from the settings, not
 * from the dialog's own result.
 */
#include "app/DisclaimerGate.h"

#include "app/AgreementWindow.h"

namespace corvanta {

bool DisclaimerGate(DisclaimerSettings& settings, const AgreementPresenter& present) {
    if (settings.Agreed()) return true;
    {
        AgreementWindow window(settings);
        if (present) {
            present(window);
        } else {
            window.exec();
        }
    }
    return settings.Agreed();
}

}  // namespace corvanta
