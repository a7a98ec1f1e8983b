#pragma once
// Every named control of the main window, from the features' controls headers and the shell's
// own: the list the GUI test checks against the real window and the in-memory window is built
// from, so that a name used anywhere but declared nowhere is caught.
#include <array>
#include <string_view>

#include "collect/ProductAnalysisControls.h"
#include "collect/SelectionPoolControls.h"
#include "collect/ShareLinkControls.h"
#include "collect/WholeShopControls.h"
#include "platform/ControlNames.h"
#include "store/StoreControls.h"

namespace corvanta::main_window {

inline constexpr std::string_view kTabs = "高级选择夹1";       // the four feature pages
inline constexpr std::string_view kStoreTabs = "高级选择夹2";  // "设置秒杀" and "取消秒杀"
inline constexpr std::string_view kHistory = "按钮_历史记录";  // the past runs, beside the tabs
// The exports of the store's product list and of its running flash sales.
inline constexpr std::string_view kExportStoreProducts = "按钮_导出店铺商品";
inline constexpr std::string_view kExportFlashSales = "按钮_导出秒杀商品";

// The shell's controls: the tab controls, the history and store export buttons and the captions
// beside the boxes.
inline constexpr std::array kShellControls = {
    ControlName{kTabs, ControlKind::Tab},
    ControlName{kStoreTabs, ControlKind::Tab},
    ControlName{"透明标签1", ControlKind::Label},
    ControlName{"透明标签2", ControlKind::Label},
    ControlName{"透明标签3", ControlKind::Label},
    ControlName{"透明标签4", ControlKind::Label},
    ControlName{"透明标签5", ControlKind::Label},
    ControlName{"透明标签6", ControlKind::Label},
    ControlName{"透明标签7", ControlKind::Label},
    ControlName{"透明标签8", ControlKind::Label},
    ControlName{"透明标签9", ControlKind::Label},
    ControlName{"透明标签10", ControlKind::Label},
    ControlName{"透明标签12", ControlKind::Label},
    ControlName{"透明标签13", ControlKind::Label},
    ControlName{"透明标签14", ControlKind::Label},
    ControlName{kHistory, ControlKind::Button},
    ControlName{kExportStoreProducts, ControlKind::Button},
    ControlName{kExportFlashSales, ControlKind::Button},
};

inline constexpr auto kControls = JoinControls(selection_pool::kControls, whole_shop::kControls, share_links::kControls,
                                               product_analysis::kControls, store::kStoreControls, kShellControls);

}  // namespace corvanta::main_window
