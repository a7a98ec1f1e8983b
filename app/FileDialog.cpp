/*
 * Wraps Qt's file dialogs with a one-shot preset answer: once a name is set, the following save or
 * open call returns it without showing anything and uses it up. Both calls record the proposed
 * path and filter first, so these can be read back whether or not a dialog appeared.
 */
#include "app/FileDialog.h"

#include <QFileDialog>

namespace corvanta {

namespace {
// Dialogs only ever run on the UI thread.
std::optional<QString> nextFileName;
QString nextFilter;
QString lastProposedPath;
QString lastFilter;
}  // namespace

void FileDialog::SetNextFileName(const QString& path, const QString& filter) {
    nextFileName = path;
    nextFilter = filter;
}

QString FileDialog::LastFilter() { return lastFilter; }

QString FileDialog::LastProposedPath() { return lastProposedPath; }

QString FileDialog::SaveFileName(QWidget* owner, const QString& title, const QString& proposedPath,
                                 const QString& filter, QString* selectedFilter) {
    lastProposedPath = proposedPath;
    lastFilter = filter;
    // The first type is the starting choice: "A (*.a);;B (*.b)" gives "A (*.a)".
    QString selected = filter.section(QStringLiteral(";;"), 0, 0);
    QString chosen;
    // Tested for presence, not content: an empty preset stands for a cancelled dialog.
    if (nextFileName) {
        chosen = *nextFileName;
        if (!nextFilter.isEmpty()) selected = nextFilter;
        nextFileName.reset();
        nextFilter.clear();
    } else {
        chosen = QFileDialog::getSaveFileName(owner, title, proposedPath, filter, &selected,
                                              QFileDialog::DontConfirmOverwrite);
    }
    // Written after a cancel too, so only the returned path tells whether the user chose.
    if (selectedFilter != nullptr) *selectedFilter = selected;
    return chosen;
}

QString FileDialog::OpenFileName(QWidget* owner, const QString& title, const QString& folder, const QString& filter) {
    lastProposedPath = folder;
    lastFilter = filter;
    if (nextFileName) {
        QString chosen = *nextFileName;
        nextFileName.reset();
        nextFilter.clear();
        return chosen;
    }
    return QFileDialog::getOpenFileName(owner, title, folder, filter);
}

}  // namespace corvanta
