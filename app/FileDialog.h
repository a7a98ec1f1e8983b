#pragma once
// The save-file dialog. Tests preset the next chosen name so that no dialog waits for a person.
#include <QString>
#include <optional>

class QWidget;

namespace corvanta {

class FileDialog {
public:
    // The chosen path, or empty text when the user cancels. Never asks before overwriting.
    static QString SaveFileName(QWidget* owner, const QString& title, const QString& proposedPath,
                                const QString& filter);

    // The next dialog is not shown and gives `path` (empty: cancelled).
    static void SetNextFileName(const QString& path);
    // The path proposed to the last dialog, shown or not.
    static QString LastProposedPath();
};

}  // namespace corvanta
