/*
 * Gets a store session from a text file the user picks, and refuses text that could not serve as a
 * cookie header. AskSessionFromFile asks, opens the picker and hands the path to ReadSessionFile,
 * which reads under a 1 MiB limit, trims trailing line ends and checks the rest. The reason for a
 * refusal travels back through the error pointer, and only the asking function shows it.
 */
#include "app/SessionFile.h"

#include "app/FileDialog.h"
#include "app/MessageBox.h"
#include "browser/CookieText.h"
#include "platform/AtomicFile.h"
#include "platform/StandardPaths.h"
#include "platform/Utf8Path.h"

namespace corvanta {

namespace {
// A console session is a few kilobytes; anything far larger is the wrong file.
constexpr std::uint64_t kMaxSessionBytes = 1 << 20;
}  // namespace

// `error` must not be null: each refusal writes through it untested, and success leaves it
// untouched.
std::optional<std::string> ReadSessionFile(const std::filesystem::path& file, QString* error) {
    std::string text, why;
    if (!ReadWholeFile(file, text, &why, kMaxSessionBytes)) {
        *error = QStringLiteral("无法读取会话文件 %1：%2")
                     .arg(QString::fromStdString(Utf8FromPath(file)), QString::fromStdString(why));
        return std::nullopt;
    }
    std::string ownerOnly;
    KeepOwnerOnly(file, &ownerOnly);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The text goes into a request header as it is: a line break or another control character
    // inside would end or break it.
    bool control = false;
    // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so as control
    // characters, where char is signed. Tab is let through.
    for (const char c : text) control |= static_cast<unsigned char>(c) < 0x20 && c != '\t';
    if (control || CookiesToPlant(text).empty()) {
        *error = QStringLiteral("会话文件 %1 中没有可用的 Cookie 文本（应为一行 “名称=值; 名称=值”）")
                     .arg(QString::fromStdString(Utf8FromPath(file)));
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> AskSessionFromFile(QWidget* owner, const QString& why) {
    if (!MessageBox::Question(owner, QStringLiteral("%1\n\n登录店铺需要内置浏览器。是否改为从文件读取店铺会话？\n"
                                                    "文件内容为商家后台的 Cookie 文本，与命令行 corvanta 的 "
                                                    "--cookie-file 所读的相同。")
                                         .arg(why))) {
        return std::nullopt;
    }
    const QString chosen = FileDialog::OpenFileName(owner, QStringLiteral("选择店铺会话文件"),
                                                    QString::fromStdString(Utf8FromPath(DocumentsDir())),
                                                    QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
    // A cancelled picker returns here, before the error box, so cancelling shows no message.
    if (chosen.isEmpty()) return std::nullopt;
    QString error;
    std::optional<std::string> text = ReadSessionFile(PathFromUtf8(chosen.toStdString()), &error);
    if (!text) MessageBox::Critical(owner, error);
    return text;
}

}  // namespace corvanta
