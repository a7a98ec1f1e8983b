#pragma once
// Qt's own texts (message box buttons, the save dialog, the web page's context menu) in Chinese:
// the system's Chinese variant when the system speaks Chinese, Simplified Chinese otherwise,
// since every user of the program reads Chinese. Returns false when Qt's translation files are
// not installed.
class QCoreApplication;

namespace corvanta {

bool InstallQtTranslations(QCoreApplication& application);

}  // namespace corvanta
