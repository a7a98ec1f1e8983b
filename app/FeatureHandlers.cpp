/*
 * Keeps one slot per feature in each of four arrays, indexed by the enum's value, so a second
 * registration replaces the first. An unset slot yields an empty std::function, which a caller
 * must test before calling. Getters hand out copies, so a routine already fetched outlives a
 * replacement or a Clear.
 */
#include "app/FeatureHandlers.h"

namespace corvanta {

void FeatureHandlers::SetWorker(Feature feature, WorkerRoutine routine) {
    workers_[static_cast<int>(feature)] = std::move(routine);
}

void FeatureHandlers::SetShopWriter(Feature feature, ShopWriteRoutine routine) {
    shopWriters_[static_cast<int>(feature)] = std::move(routine);
}

ShopWriteRoutine FeatureHandlers::ShopWriter(Feature feature) const { return shopWriters_[static_cast<int>(feature)]; }

void FeatureHandlers::SetUiRoutine(Feature feature, UiRoutine routine) {
    uiRoutines_[static_cast<int>(feature)] = std::move(routine);
}

void FeatureHandlers::SetStartCheck(Feature feature, StartCheck check) {
    checks_[static_cast<int>(feature)] = std::move(check);
}

StartCheck FeatureHandlers::Check(Feature feature) const { return checks_[static_cast<int>(feature)]; }

WorkerRoutine FeatureHandlers::Worker(Feature feature) const { return workers_[static_cast<int>(feature)]; }

UiRoutine FeatureHandlers::Ui(Feature feature) const { return uiRoutines_[static_cast<int>(feature)]; }

// Assigning a fresh registry also drops the session loader, which lives outside the arrays.
void FeatureHandlers::Clear() { *this = FeatureHandlers(); }

FeatureHandlers& Features() {
    static FeatureHandlers handlers;
    return handlers;
}

}  // namespace corvanta
