#pragma once
// The columns of every list of the main window, taken from the features' controls headers: the
// window lays its list views out from them, and the command line writes its results under the
// same titles.
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

class MemoryWindow;

struct ListColumn {
    std::string title;
    int width = 80;
    bool rightAligned = false;
    bool numeric = false;  // see ColumnSpec
};

// The object names of the main window's lists, in tab order.
const std::vector<std::string>& ListNames();

// Empty for an unknown name. The link column of the share-link list names the short-link host.
std::vector<ListColumn> ColumnsOf(std::string_view list, std::string_view shortLinkHost = {});
std::vector<std::string> ColumnTitles(std::string_view list, std::string_view shortLinkHost = {});

// Gives an in-memory window every control of the main window, and its lists with their titles.
void DeclareMainWindow(MemoryWindow& window, std::string_view shortLinkHost = {});

}  // namespace corvanta
