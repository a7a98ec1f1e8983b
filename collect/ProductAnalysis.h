#pragma once
// Product analysis: every row of "list_商品信息" holds a pasted product link; the worker asks the
// mini-program product detail for it and fills the row with product and shop figures.
#include <string>
#include <string_view>

#include "collect/CollectorConfig.h"
#include "platform/WindowPort.h"

namespace corvanta {

// "粘贴链接" (UI thread): appends the clipboard's lines, after offering to clear the list.
void PasteProductLinks(WindowPort& window);

// The worker of "开始分析": analyses every row that has no title yet, pausing after each.
void ProductAnalysis(WindowPort& window, const CollectorConfig& config);

// The first run of five or more digits not starting with 0 (after an "=" when the link has one).
std::string ExtractItemId(std::string_view link);

// The product-detail request's JSON body and header block.
std::string ProductDetailBody(const CollectorConfig& config, std::string_view itemId);
std::string ProductDetailHeaders(const CollectorConfig& config);

}  // namespace corvanta
