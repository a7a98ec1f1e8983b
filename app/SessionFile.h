#pragma once
// "登录店铺" in a program without the browser: the store session is read from a file holding the
// merchant console's cookie text (the text the command line's --cookie-file takes).
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace corvanta {

// The cookie text of `file`, its line ends removed, or nothing with a Chinese *error: the file
// cannot be read, is larger than a session can be, is empty, holds control characters or no
// "name=value" piece. The file holds a secret: it is made readable by its owner only.
std::optional<std::string> ReadSessionFile(const std::filesystem::path& file, QString* error);

// Says why the browser is missing (`why`) and that the login needs it, and offers to read the
// session from a file instead: a file the user chooses, read by ReadSessionFile. Nothing when
// the user declines, cancels or the file is unusable (then said in a message box).
std::optional<std::string> AskSessionFromFile(QWidget* owner, const QString& why);

}  // namespace corvanta
