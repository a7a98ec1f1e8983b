#pragma once
// The browser window's tabs: 100 slots, numbered 1 to 100, filled from the left in the order
// the tabs were opened. Closing a tab moves the tabs to its right one slot down, and the
// current tab follows its tab. No Qt: the rules are tested as a table.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "browser/BrowserKit.h"

namespace corvanta {

struct BrowserTab {
    std::string title = "NewTab";  // until the page reports one
    KitHandle controller = 0;
};

class TabTable {
public:
    static constexpr int kSlots = 100;

    // The slot of the new tab, which becomes current; 0 when all slots are taken.
    int Open(KitHandle controller);
    // Closes `slot` and returns the new current slot (0 = none): the right neighbour of a
    // closed current tab, its left neighbour when it was the rightmost. Closing a tab that is
    // not current keeps the current tab. 0 when `slot` is not open.
    int Close(int slot);
    // False when `slot` is not open.
    bool Select(int slot);

    int Count() const;
    int Current() const;  // 0 = none
    KitHandle CurrentController() const;
    int SlotOf(KitHandle controller) const;  // 0 = none
    BrowserTab Tab(int slot) const;          // an empty tab when `slot` is not open
    void SetTitle(int slot, std::string title);
    std::vector<BrowserTab> Tabs() const;  // slots 1 to Count()

private:
    // The only lock of the browser: taken around every change of slots, count or current tab.
    mutable std::mutex mutex_;
    std::vector<BrowserTab> tabs_;  // slot n is tabs_[n - 1]
    int current_ = 0;
};

// Where the tab strip draws one tab.
struct TabPlacement {
    int slot = 0;
    int x = 0;
    int width = 0;
    int layer = 0;      // higher layers lie on top; the current tab's pieces are at 9999
    std::string title;  // cut to what fits
};

inline constexpr int kStripMargin = 12;
inline constexpr int kTabOverlap = 16;
inline constexpr int kTabCap = 30;
inline constexpr int kTabHeight = 28;
inline constexpr int kCurrentTabLayer = 9999;

// trunc((strip width − 24) / tabs), kept within 97 to 300.
int TabWidth(int stripWidth, int tabs);
// The longest leading part of `title` (UTF-8) whose estimated width is at most `room`: 12 for a
// wide (CJK, double-byte) character, 10 for any other. Never cuts inside a character.
std::string CutTitle(const std::string& title, int room);
// Every open tab's place, from the leftmost; each tab lies over its right neighbour.
std::vector<TabPlacement> LayOutTabs(const std::vector<BrowserTab>& tabs, int current, int stripWidth);

}  // namespace corvanta
