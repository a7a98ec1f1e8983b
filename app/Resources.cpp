#include "app/Resources.h"

#include <QtCore/qresource.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitCorvantaResources() { Q_INIT_RESOURCE(resources); }

namespace corvanta {
void InitResources() { InitCorvantaResources(); }
}  // namespace corvanta
