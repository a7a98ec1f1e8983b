#pragma once
// Pauses on the UI thread: `Delay` waits on a timer in a nested event loop there, so the window
// keeps answering while a UI-thread routine pauses.
namespace corvanta {

// Installs the waiting handler for the calling thread, which must own the windows.
void InstallUiDelayHandler();

}  // namespace corvanta
