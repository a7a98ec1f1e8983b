#pragma once
// Where the program finds the user's folders and its own.
#include <filesystem>

namespace corvanta {

// The XDG documents folder (from user-dirs.dirs), else $HOME/Documents.
std::filesystem::path DocumentsDir();
// The XDG desktop folder, else $HOME/Desktop.
std::filesystem::path DesktopDir();
// The folder of the running executable.
std::filesystem::path ProgramDir();
// $XDG_CONFIG_HOME/corvanta, else $HOME/.config/corvanta.
std::filesystem::path UserConfigDir();

}  // namespace corvanta
