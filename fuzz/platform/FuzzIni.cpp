// IniFile over arbitrary text: reading never fails, the written text reads back to itself, and
// a value set through SetValue reads back whatever surrounds it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "platform/TextCodec.h"

using corvanta::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.LoadText(corvanta::DecodeText(input));
    const std::string text = ini.Text();

    IniFile again;
    again.LoadText(text);
    if (again.Text() != text) std::abort();

    // Section and key names come from the input as well: the first line names them.
    const std::size_t lineEnd = input.find('\n');
    std::string_view names = input.substr(0, lineEnd == std::string_view::npos ? 0 : lineEnd);
    const std::size_t bar = names.find('|');
    if (bar == std::string_view::npos) return 0;
    const std::string_view section = names.substr(0, bar);
    const std::string_view key = names.substr(bar + 1);
    if (section.find_first_of("[]\r\n") != std::string_view::npos ||
        key.find_first_of("=;[\r\n") != std::string_view::npos ||
        key.find_first_not_of(" \t") == std::string_view::npos ||
        section.find_first_not_of(" \t") == std::string_view::npos) {
        return 0;
    }
    ini.SetValue(section, key, "value");
    IniFile reread;
    reread.LoadText(ini.Text());
    if (reread.Value(section, key) != "value") std::abort();
    ini.RemoveKey(section, key);
    return 0;
}
