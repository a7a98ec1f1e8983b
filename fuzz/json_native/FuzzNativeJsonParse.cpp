// Parse, print, parse the print again: whatever parses must print as text that parses, and
// after one round the print must be stable. Parsing the text in place must give the same
// outcome as parsing a copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/NativeJsonDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvanta::NativeJsonDocument;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int options : {1, 0, 3}) {
        NativeJsonDocument document;
        int code = 1;
        std::size_t position = 0;
        const bool parsed = document.ParseText(text, options, &code, &position);
        if (position > size || parsed != (code == 0)) std::abort();
        NativeJsonDocument inPlace;
        int inPlaceCode = 1;
        std::size_t inPlacePosition = 0;
        inPlace.ParseTextInPlace(std::string(text), options, &inPlaceCode, &inPlacePosition);
        if (inPlaceCode != code || inPlacePosition != position || inPlace.NodeJson("") != document.NodeJson("")) {
            std::abort();
        }
        if (!parsed) {
            if (document.NodeType("") != corvanta::kJsonNull) std::abort();
            continue;
        }
        const std::string printed = document.NodeJson("");
        (void)document.NodeJson("", true);
        (void)document.NodeValueText("");
        NativeJsonDocument again;
        if (!again.ParseText(printed, options & 1)) std::abort();
        const std::string second = again.NodeJson("");
        NativeJsonDocument third;
        if (!third.ParseText(second, options & 1) || third.NodeJson("") != second) std::abort();
    }
    return 0;
}
