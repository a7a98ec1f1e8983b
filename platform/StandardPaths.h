#pragma once
// Where the program finds the user's folders and its own.
#include <filesystem>

// The POSIX forms follow the XDG rules; the Windows forms ask for the known folders (roaming
// application data for the settings, local application data for the rest).

namespace corvanta {

// The XDG documents folder (from user-dirs.dirs), else $HOME/Documents; the Documents folder.
std::filesystem::path DocumentsDir();
// The XDG desktop folder, else $HOME/Desktop; the Desktop folder.
std::filesystem::path DesktopDir();
// The folder of the running executable.
std::filesystem::path ProgramDir();
// The XDG download folder, else $HOME/Downloads; the Downloads folder.
std::filesystem::path DownloadsDir();
// $XDG_CONFIG_HOME/corvanta, else $HOME/.config/corvanta; %APPDATA%\corvanta.
std::filesystem::path UserConfigDir();
// $XDG_DATA_HOME/corvanta, else $HOME/.local/share/corvanta: what the program keeps for the
// user that is no setting (the embedded browser's profile); %LOCALAPPDATA%\corvanta.
std::filesystem::path UserDataDir();
// Whether this user may create files in `folder` (the permission bits and access lists as the
// system applies them, not only a read-only flag).
bool FolderWritable(const std::filesystem::path& folder);
// The path an environment variable names; empty when it is unset or empty. On Windows it is
// read as UTF-16, so a name outside the ANSI code page arrives whole.
std::filesystem::path PathFromEnvironment(const char* name);

}  // namespace corvanta
