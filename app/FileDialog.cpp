#include "app/FileDialog.h"

#include <QFileDialog>

namespace corvanta {

namespace {
// Dialogs only ever run on the UI thread.
std::optional<QString> nextFileName;
QString lastProposedPath;
}  // namespace

void FileDialog::SetNextFileName(const QString& path) { nextFileName = path; }

QString FileDialog::LastProposedPath() { return lastProposedPath; }

QString FileDialog::SaveFileName(QWidget* owner, const QString& title, const QString& proposedPath,
                                 const QString& filter) {
    lastProposedPath = proposedPath;
    if (nextFileName) {
        QString chosen = *nextFileName;
        nextFileName.reset();
        return chosen;
    }
    return QFileDialog::getSaveFileName(owner, title, proposedPath, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

}  // namespace corvanta
