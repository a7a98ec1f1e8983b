#pragma once
// The save-file and open-file dialogs. Tests preset the next chosen name so that no dialog waits for a person.
#include <QString>
#include <optional>

class QWidget;

namespace corvanta {

class FileDialog {
public:
    // The chosen path, or empty text when the user cancels. Never asks before overwriting.
    // `filter` may hold several types (";;" between them, the first one chosen at the start);
    // *selectedFilter, when given, receives the one the user left chosen.
    static QString SaveFileName(QWidget* owner, const QString& title, const QString& proposedPath,
                                const QString& filter, QString* selectedFilter = nullptr);

    // The chosen existing file, or empty text when the user cancels.
    static QString OpenFileName(QWidget* owner, const QString& title, const QString& folder, const QString& filter);

    // The next dialog (save or open) is not shown and gives `path` (empty: cancelled) with `filter` chosen
    // (empty: the first one).
    static void SetNextFileName(const QString& path, const QString& filter = QString());
    // The filter text given to the last dialog.
    static QString LastFilter();
    // The path proposed to the last dialog, shown or not.
    static QString LastProposedPath();
};

}  // namespace corvanta
