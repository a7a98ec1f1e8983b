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
// The XDG download folder, else $HOME/Downloads.
std::filesystem::path DownloadsDir();
// $XDG_CONFIG_HOME/corvanta, else $HOME/.config/corvanta.
std::filesystem::path UserConfigDir();
// $XDG_DATA_HOME/corvanta, else $HOME/.local/share/corvanta: what the program keeps for the
// user that is no setting (the embedded browser's profile).
std::filesystem::path UserDataDir();

}  // namespace corvanta
