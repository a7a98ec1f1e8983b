#pragma once
// The native node-tree JSON reader: a single-pass parser with an explicit stack (any nesting
// depth), a tree of typed nodes in one arena per document, and path reads and writes (see
// NativeJsonNode for the path rules and the read and write operations).
//
// Parsing is lenient in the ways the platform's responses need: strings in double or single
// quotes, numbers keep their literal ("1.50" prints as 1.50), a later duplicate key replaces
// the earlier value at the earlier position, the escape "\n" reads as CR LF (LF alone at the
// start of a text or after a CR). Texts in and out are UTF-8; invalid UTF-8 bytes are kept as
// they are.
//
// The error code is a NativeJsonError (json/NativeJsonError.h); the error position is the
// byte offset where parsing stopped. After a failed parse the root is an empty (null) node.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "json/NativeJsonError.h"
#include "json/NativeJsonNode.h"

namespace corvanta {

// Options bits of ParseText.
inline constexpr int kJsonDecodeUnicode = 1;        // "\uXXXX" escapes are decoded
inline constexpr int kJsonIgnoreTopLevelValue = 2;  // a value outside any container is skipped

class NativeJsonDocument : public NativeJsonNode {
public:
    NativeJsonDocument();
    ~NativeJsonDocument();
    NativeJsonDocument(NativeJsonDocument&& other) noexcept;
    NativeJsonDocument& operator=(NativeJsonDocument&& other) noexcept;
    NativeJsonDocument(const NativeJsonDocument&) = delete;
    NativeJsonDocument& operator=(const NativeJsonDocument&) = delete;

    bool ParseText(std::string_view text, int options = kJsonDecodeUnicode, int* errorCode = nullptr,
                   std::size_t* errorPosition = nullptr);
    // The same, taking the text over: it is parsed where it lies instead of being copied.
    bool ParseTextInPlace(std::string&& text, int options = kJsonDecodeUnicode, int* errorCode = nullptr,
                          std::size_t* errorPosition = nullptr);
    // The same as ParseText: every text is UTF-8 here.
    bool ParseUtf8Text(std::string_view text, int options = kJsonDecodeUnicode, int* errorCode = nullptr,
                       std::size_t* errorPosition = nullptr);

    // Frees the whole tree; the document has no root until the next parse or write.
    void ReleaseTree();
    // Discards the tree, then parses `text` when it is not empty.
    bool Reparse(std::string_view text = {}, int options = kJsonDecodeUnicode, int* errorCode = nullptr,
                 std::size_t* errorPosition = nullptr);

    bool HasRoot() const;
    NativeJsonNode Root() const;
    // The root becomes a copy of `source`.
    bool SetRoot(const NativeJsonNode& source);

private:
    std::unique_ptr<NativeJsonTree> owned_;
};

}  // namespace corvanta
