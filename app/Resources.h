#pragma once
namespace corvanta {
// Registers the compiled-in resources (the agreement text) of the program's library.
void InitResources();
}  // namespace corvanta
