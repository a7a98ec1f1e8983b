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
#include "collect/Workbook.h"
#include "platform/AtomicFile.h"
#include "platform/ControlNames.h"
#include "platform/StandardPaths.h"

namespace corvanta {

namespace {
struct ListCopy {
    std::vector<ListColumn> columns;
    std::vector<std::vector<std::string>> rows;
};

// The CSV type comes first, so it stays the one chosen when the dialog opens.
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv)");
const QString kWorkbookFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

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
    if (bridge.OnUiThread()) {
        // The list is written from where it is: copying 100 000 rows (and freeing the copy)
        // costs about as much as writing them. Workers' rows that land while the dialog is open
        // are written too; the view shows them.
        static const ListCopy none;
        const ListModel* model = bridge.List(list);
        if (model == nullptr) ReportUnknownControl("CsvExport", list, KindName(ControlKind::List));
        ExportRows(bridge, token, model ? model->Columns() : none.columns, model ? model->Rows() : none.rows, fileName);
        return;
    }
    const ListCopy copy = bridge.Call(
        token,
        [b = &bridge, list] {
            ListCopy taken;
            if (const ListModel* model = b->List(list)) {
                taken.columns = model->Columns();
                taken.rows = model->Rows();
            } else {
                ReportUnknownControl("CsvExport", list, KindName(ControlKind::List));
            }
            return taken;
        },
        ListCopy());
    ExportRows(bridge, token, copy.columns, copy.rows, fileName);
}

void ExportRows(WindowBridge& bridge, const StopToken& token, const std::vector<ListColumn>& columns,
                const std::vector<std::vector<std::string>>& rows, std::string& fileName) {
    if (fileName.empty()) fileName = ProposedCsvName();
    const QString proposed = ToQ(DesktopDir() / std::filesystem::path(std::u8string(fileName.begin(), fileName.end())));
    const QString chosen = bridge.Call(
        token,
        [b = &bridge, proposed] {
            QString filter;
            QString path = FileDialog::SaveFileName(&b->Window(), QStringLiteral("保存文件CSV"), proposed,
                                                    kCsvFilter + QStringLiteral(";;") + kWorkbookFilter, &filter);
            // The chosen type travels as the extension.
            const bool workbook =
                filter == kWorkbookFilter || path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
            const QString extension = workbook ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
            if (!path.isEmpty() && !path.endsWith(extension, Qt::CaseInsensitive)) path += extension;
            return path;
        },
        QString());
    if (chosen.isEmpty()) return;

    const std::filesystem::path path(chosen.toStdU16String());
    bool written = false;
    if (chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        std::string error;
        written = WriteWorkbook(path, columns, rows, &error);
    } else {
        std::vector<std::string> titles;
        for (const ListColumn& column : columns) titles.push_back(column.title);
        written = WriteFileAtomically(path, BuildCsvGb18030(titles, rows));
    }
    if (written) {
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
