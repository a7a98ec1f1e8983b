#pragma once
// The reason an answer that did not parse shows after its status prefix.
#include <string>

namespace corvanta {

// `tooLarge`: the text would make a tree many times its size (a page of empty objects).
inline std::string UnreadableJsonText(bool empty, bool tooDeep, bool tooLarge = false) {
    if (empty) return "响应为空";
    if (tooLarge) return "响应过大";
    return tooDeep ? "响应不是JSON: 嵌套过深" : "响应不是JSON";
}

// A page whose product list is not a list of objects: each element would otherwise become a
// row of empty cells.
inline constexpr const char* kBadProductList = "响应中的商品列表格式不对";

}  // namespace corvanta
