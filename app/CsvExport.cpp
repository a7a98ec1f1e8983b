#include "app/CsvExport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <filesystem>
#include <vector>

#include "app/FileDialog.h"
#include "app/ListModel.h"
#include "app/MessageBox.h"
#include "app/WindowBridge.h"
#include "collect/CsvText.h"
#include "platform/AtomicFile.h"
#include "platform/ControlNames.h"
#include "platform/StandardPaths.h"
#include "platform/TextCodec.h"

namespace corvanta {

namespace {
struct ListCopy {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
};

QString ToQ(const std::filesystem::path& path) { return QString::fromStdU16String(path.generic_u16string()); }

// Only the UI thread opens files.
UrlOpener urlOpener;

bool OpenUrl(const QUrl& url) { return urlOpener ? urlOpener(url) : QDesktopServices::openUrl(url); }

// On a machine with no program for CSV files the opener does nothing visible: the user learns
// why and may open the folder to take the file from there.
void OpenWrittenFile(QWidget* owner, const QString& file) {
    if (OpenUrl(QUrl::fromLocalFile(file))) return;
    if (!MessageBox::Question(
            owner, QStringLiteral("系统中没有设置打开此类文件的程序,无法打开文件。是否打开文件所在的文件夹?"))) {
        return;
    }
    if (OpenUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()))) return;
    MessageBox::Information(owner, QStringLiteral("无法打开文件夹。文件保存在:") + QDir::toNativeSeparators(file));
}
}  // namespace

void SetUrlOpener(UrlOpener opener) { urlOpener = std::move(opener); }

void CsvExport(WindowBridge& bridge, const StopToken& token, const std::string& list, std::string& fileName) {
    if (fileName.empty()) fileName = ProposedCsvName();
    const ListCopy copy = bridge.Call(
        token,
        [b = &bridge, list] {
            ListCopy taken;
            if (const ListModel* model = b->List(list)) {
                taken.titles = model->Titles();
                taken.rows = model->Rows();
            } else {
                ReportUnknownControl("CsvExport", list, KindName(ControlKind::List));
            }
            return taken;
        },
        ListCopy());
    const std::string bytes = Utf8ToGb18030(BuildCsvText(copy.titles, copy.rows));

    const QString proposed = ToQ(DesktopDir() / std::filesystem::path(std::u8string(fileName.begin(), fileName.end())));
    QString chosen = bridge.Call(
        token,
        [b = &bridge, proposed] {
            return FileDialog::SaveFileName(&b->Window(), QStringLiteral("保存文件CSV"), proposed,
                                            QStringLiteral("*.csv"));
        },
        QString());
    if (chosen.isEmpty()) return;
    if (!chosen.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) chosen += QStringLiteral(".csv");

    const std::filesystem::path path(chosen.toStdU16String());
    if (WriteFileAtomically(path, bytes)) {
        bridge.Call(
            token,
            [b = &bridge, chosen] {
                if (MessageBox::Question(&b->Window(), QStringLiteral("文件写出成功,是否打开查看?"))) {
                    OpenWrittenFile(&b->Window(), chosen);
                }
                return true;
            },
            false);
    } else {
        bridge.Call(
            token,
            [b = &bridge] {
                MessageBox::Critical(&b->Window(), QStringLiteral("文件保存失败!.请检查文件是否占用或有无读取权限!"));
                return true;
            },
            false);
    }
}

}  // namespace corvanta
