#pragma once
// The whole-shop collection's sales text and range rules.
#include <string>
#include <string_view>

namespace corvanta {

// "已售1.2w" -> "12000", "已售356" -> "356", "已售10w+" -> "10000+": literal replacements of
// "已售" (removed), "w" in either case (-> "000") and "." (removed); empty text gives "0".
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
