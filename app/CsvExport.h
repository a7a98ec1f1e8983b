#pragma once
// Saving a list view of the main window as a CSV file (GB18030) the user chooses.
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "collect/ListColumns.h"

#include "platform/StopToken.h"

namespace corvanta {

class WindowBridge;

// Runs on the UI thread or on a worker: the dialogs are shown on the UI thread, the file is
// built and written on the calling thread. A worker writes a copy of the list taken on the UI
// thread; the UI thread writes the list itself as it is once the file is chosen. An empty `fileName` is replaced
// by a fresh proposed name. The dialog offers CSV (first, as before) and an Excel workbook: a
// name ending in ".xlsx" or the workbook type chosen writes a workbook, anything else CSV, with
// the type's extension appended when the name lacks it. The file is replaced in one step, so a
// failed export leaves no partial file.
// Opens a file or a folder with the program the system has for it; false when there is none.
using UrlOpener = std::function<bool(const QUrl&)>;
// Replaces the system's opener (tests); an empty one puts the system's back.
void SetUrlOpener(UrlOpener opener);

void CsvExport(WindowBridge& bridge, const StopToken& token, const std::string& list, std::string& fileName);
// The same for rows that are not in a list of the window (a past run's, from the journal).
void ExportRows(WindowBridge& bridge, const StopToken& token, const std::vector<ListColumn>& columns,
                const std::vector<std::vector<std::string>>& rows, std::string& fileName);

}  // namespace corvanta
