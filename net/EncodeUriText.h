#pragma once
#include <string>
#include <string_view>

namespace corvanta {

// ECMAScript URI encoding of UTF-8 text: mode 1 encodes like encodeURIComponent, every other
// mode like encodeURI. Escapes are the UTF-8 bytes as upper-case %XX. Text that is not valid
// UTF-8 (where the script function would throw URIError) gives the empty text.
std::string EncodeUriText(std::string_view text, int mode = 0);

}  // namespace corvanta
