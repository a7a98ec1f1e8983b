/*
 * Keeps one pointer per thread in Windows fiber-local slots; a slot must be allocated before its
 * value is read or set.
 */
#include <windows.h>

#include "platform/ThreadObject.h"

namespace corvanta::detail {

long NewThreadSlot(ThreadSlotDestructor destroy) {
    const DWORD slot = FlsAlloc(destroy);
    // ThisThreads tests the sign, so the unsigned failure value becomes -1.
    return slot == FLS_OUT_OF_INDEXES ? -1 : static_cast<long>(slot);
}

void* ThreadSlotValue(long slot) { return FlsGetValue(static_cast<DWORD>(slot)); }

bool SetThreadSlotValue(long slot, void* value) { return FlsSetValue(static_cast<DWORD>(slot), value) != FALSE; }

}  // namespace corvanta::detail
