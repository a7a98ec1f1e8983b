#pragma once
// The columns of every list view of the main window.
#include <string>
#include <string_view>
#include <vector>

#include "app/ListModel.h"

namespace corvanta {

// The object names of the main window's list views, in tab order.
const std::vector<std::string>& ListNames();

// Empty for an unknown name.
std::vector<ListColumn> ColumnsOf(std::string_view list);

// Title of the link column of "超级列表框2"; the host is the deployment's short-link host.
std::string ShareLinkColumnTitle(std::string_view shortLinkHost);

}  // namespace corvanta
