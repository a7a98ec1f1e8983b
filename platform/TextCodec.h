#pragma once
// Conversions between the program's UTF-8 texts and the GB18030 bytes of the files it writes.
// GB18030 covers all of Unicode and agrees with code page 936 (GBK) on every character GBK
// has, so GBK files read the same and nothing is lost on the way out.
#include <string>
#include <string_view>

namespace corvanta {

// Lossless for valid UTF-8, with one exception: 24 private-use characters (U+E78D to U+E864)
// that GB18030-2022 left without a code are written with their code page 936 codes, which read
// back as the standard characters now assigned to those codes (U+E78D as U+FE10, for example).
// Bytes that are not valid UTF-8 are written as U+FFFD.
std::string Utf8ToGb18030(std::string_view utf8);
// The same bytes appended to `out`: a large text encoded piece by piece, never held twice.
void AppendGb18030(std::string& out, std::string_view utf8);
// GBK input reads the same. Invalid or truncated sequences become U+FFFD; never throws.
std::string Gb18030ToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// The bytes unchanged when they are valid UTF-8; otherwise each byte that starts no valid
// sequence becomes U+FFFD. Far cheaper than a round trip through a codec.
std::string ToValidUtf8(std::string_view bytes);
// Text read from a file or the network: UTF-8 (a leading BOM removed) when the bytes are valid
// UTF-8, else GB18030.
std::string DecodeText(std::string_view bytes);

}  // namespace corvanta
