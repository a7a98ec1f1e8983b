/*
 * Keeps the tabs in one vector and works out where a tab strip draws them. The slot numbers
 * callers use start at 1, so each access subtracts one, and 0 stands for "no tab" throughout.
 * Every method of the table holds the mutex for its whole body, so a slot check and the access
 * after it see the same tabs. The free functions below take no lock: a caller copies the tabs out
 * first and then passes that copy on to be measured, cut and placed.
 */
#include "browser/TabTable.h"

#include <algorithm>

namespace corvanta {

int TabTable::Open(KitHandle controller) {
    std::lock_guard lock(mutex_);
    if (static_cast<int>(tabs_.size()) >= kSlots) return 0;
    tabs_.push_back(BrowserTab{"NewTab", controller});
    // The new tab sits at the end, so the count after the push is also its slot number.
    current_ = static_cast<int>(tabs_.size());
    return current_;
}

int TabTable::Close(int slot) {
    std::lock_guard lock(mutex_);
    const int count = static_cast<int>(tabs_.size());
    if (slot < 1 || slot > count) return 0;
    tabs_.erase(tabs_.begin() + (slot - 1));
    // With three tabs and slot 3 current, closing 3 gives 2; closing the last remaining tab gives
    // 0, the "none" value.
    if (current_ == slot) {
        // The right neighbour slides into the closed slot; the rightmost falls back to its left.
        current_ = slot <= count - 1 ? slot : count - 1;
    } else if (current_ > slot) {
        // The current tab itself moved down: with 5 current, closing 2 leaves the same tab current
        // as 4.
        --current_;
    }
    return current_;
}

bool TabTable::Select(int slot) {
    std::lock_guard lock(mutex_);
    if (slot < 1 || slot > static_cast<int>(tabs_.size())) return false;
    current_ = slot;
    return true;
}

int TabTable::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tabs_.size());
}

int TabTable::Current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

KitHandle TabTable::CurrentController() const {
    std::lock_guard lock(mutex_);
    return current_ ? tabs_[current_ - 1].controller : 0;
}

int TabTable::SlotOf(KitHandle controller) const {
    std::lock_guard lock(mutex_);
    if (!controller) return 0;
    const auto found =
        std::find_if(tabs_.begin(), tabs_.end(), [&](const BrowserTab& tab) { return tab.controller == controller; });
    return found == tabs_.end() ? 0 : static_cast<int>(found - tabs_.begin()) + 1;
}

BrowserTab TabTable::Tab(int slot) const {
    std::lock_guard lock(mutex_);
    if (slot < 1 || slot > static_cast<int>(tabs_.size())) return BrowserTab{"", 0};
    return tabs_[slot - 1];
}

void TabTable::SetTitle(int slot, std::string title) {
    std::lock_guard lock(mutex_);
    if (slot >= 1 && slot <= static_cast<int>(tabs_.size())) tabs_[slot - 1].title = std::move(title);
}

std::vector<BrowserTab> TabTable::Tabs() const {
    std::lock_guard lock(mutex_);
    return tabs_;
}

int TabWidth(int stripWidth, int tabs) {
    if (tabs <= 0) return 0;
    // A strip of 1000 gives four tabs (1000 - 24) / 4 = 244 each; twelve tabs would get 81 and are
    // held at 97, so the row can then run past the strip.
    return std::clamp((stripWidth - 2 * kStripMargin) / tabs, 97, 300);
}

std::string CutTitle(const std::string& title, int room) {
    int used = 0;
    std::size_t end = 0;
    while (end < title.size()) {
        const auto lead = static_cast<unsigned char>(title[end]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence broken off at the end of the text is shortened to the bytes left, which keeps
        // `end` within the title.
        length = std::min(length, title.size() - end);
        // A one-byte (ASCII) character counts 10, every other character 12.
        const int width = length == 1 ? 10 : 12;
        if (used + width > room) break;
        used += width;
        end += length;
    }
    return title.substr(0, end);
}

std::vector<TabPlacement> LayOutTabs(const std::vector<BrowserTab>& tabs, int current, int stripWidth) {
    std::vector<TabPlacement> placements;
    const int count = static_cast<int>(tabs.size());
    const int width = TabWidth(stripWidth, count);
    for (int k = 1; k <= count; ++k) {
        TabPlacement place;
        place.slot = k;
        place.width = width;
        // Neighbours share 16 pixels: at width 244 the tabs start at 12, 240, 468 and so on.
        place.x = kStripMargin + (k - 1) * (width - kTabOverlap);
        // Of four tabs with 2 current, the layers are 3, 9999, 1 and 0.
        place.layer = k == current ? kCurrentTabLayer : count - k;
        place.title = CutTitle(tabs[k - 1].title, width - 2 * kTabCap);
        placements.push_back(std::move(place));
    }
    return placements;
}

}  // namespace corvanta
