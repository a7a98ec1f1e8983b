#pragma once
// The whole-shop collection's sales text and range rules.
#include <string>
#include <string_view>

namespace corvanta {

// The shelf's sales text as a whole number: "已售356" -> "356", "已售5w" -> "50000",
// "已售1.25w" -> "12500", "已售0.5万" -> "5000". "w", "W" and "万" mean ten thousand; a trailing
// "+" ("已售10w+" -> "100000+") stays, and the ranges read such a text as its number. Blanks go,
// and so do leading zeros and any fraction left below one; a text without a number gives "0".
std::string SalesTextToNumber(std::string_view text);

// Both bounds inclusive within 1e-7; each text is taken by its leading number (else 0).
bool InRange(std::string_view value, std::string_view low, std::string_view high);

// The bounds of InRange kept as numbers, converted again only when their texts change: a
// collector tests every product against boxes that seldom change during a run.
class RangeBounds {
public:
    void Update(std::string_view low, std::string_view high);
    bool Contains(std::string_view value) const;

private:
    std::string lowText_;
    std::string highText_;
    double low_ = 0;
    double high_ = 0;
    bool converted_ = false;
};

}  // namespace corvanta
