// The downloads of a profile: saved into its download folder and listed in its download window.
#include "browser/qtwebengine/KitInternals.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

namespace corvanta {

void QtWebEngineKit::EnsureDownloadWindow(Profile& profile) {
    // Built once per profile and then reused. `downloads` is a QPointer, so if the window is ever
    // destroyed it reads as null and the next call builds a new window and list.
    if (profile.downloads) return;
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("下载"));
    window->setWindowTitle(QStringLiteral("下载"));
    window->resize(640, 260);
    profile.downloadList = new QTreeWidget(window);
    profile.downloadList->setObjectName(QStringLiteral("列表_下载"));
    profile.downloadList->setRootIsDecorated(false);
    profile.downloadList->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("进度"), QStringLiteral("状态")});
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(profile.downloadList);
    profile.downloads = window;
}

// Fills one row of the profile's list for as long as the download runs. The window is created here
// if needed but not shown; only DoOpenDownloadDialog shows it, so rows gather while it is hidden.
void QtWebEngineKit::StartDownload(Profile& profile, QWebEngineDownloadRequest* download) {
    if (!profile.downloadFolder.isEmpty()) {
        QDir().mkpath(profile.downloadFolder);
        // The directory has to be set before accept(), because Qt ignores a change once the
        // download has been accepted. An empty folder leaves the engine's own default in place.
        download->setDownloadDirectory(profile.downloadFolder);
    }
    EnsureDownloadWindow(profile);
    auto* row = new QTreeWidgetItem(profile.downloadList);
    // The list owns `row` and deletes it with itself, so this guarded pointer tells the lambda
    // whether `row` may still be touched.
    QPointer<QTreeWidget> list = profile.downloadList;
    auto update = [download, row, list] {
        if (!list) return;
        // The name, which a long folder would push out of sight; the whole path on hovering.
        row->setText(0, download->downloadFileName());
        row->setToolTip(0, QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
        const qint64 total = download->totalBytes();
        const qint64 received = download->receivedBytes();
        // The engine reports a total that is not positive when the size is unknown, and this also
        // keeps the division away from zero. 3 MB of 4 MB shows as 75%; 51200 bytes of an unknown
        // total show as 50 KB.
        row->setText(1, total > 0 ? QStringLiteral("%1%").arg(received * 100 / total)
                                  : QStringLiteral("%1 KB").arg(received / 1024));
        switch (download->state()) {
            case QWebEngineDownloadRequest::DownloadRequested:
            case QWebEngineDownloadRequest::DownloadInProgress:
                row->setText(2, QStringLiteral("下载中"));
                break;
            case QWebEngineDownloadRequest::DownloadCompleted:
                row->setText(2, QStringLiteral("已完成"));
                break;
            case QWebEngineDownloadRequest::DownloadCancelled:
                row->setText(2, QStringLiteral("已取消"));
                break;
            case QWebEngineDownloadRequest::DownloadInterrupted:
                row->setText(2, QStringLiteral("失败：") + download->interruptReasonString());
                break;
        }
    };
    // The finished file is the user's document: the mode the user's own umask gives it, before
    // the list says it is there.
    if (const unsigned mode = profile.downloadFileMode; mode != 0) {
        // Connected ahead of `update` on the same signal: Qt calls slots in the order they were
        // connected, so the mode is set before the row reads as completed. A mode of 0 leaves the
        // file as the engine wrote it.
        QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, profile.downloadList,
                         [download, mode](QWebEngineDownloadRequest::DownloadState state) {
                             if (state != QWebEngineDownloadRequest::DownloadCompleted) return;
                             const QString file =
                                 QDir(download->downloadDirectory()).filePath(download->downloadFileName());
                             ::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(mode));
                         });
    }
    QObject::connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, profile.downloadList, update);
    QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, profile.downloadList, update);
    // Qt drops a requested download that nobody accepts while the signal is being handled, so this
    // cannot be put off.
    download->accept();
    // Fills the row straight away, without waiting for the first signal.
    update();
}

bool QtWebEngineKit::DoIsDownloadDialogOpen(KitHandle c) {
    Controller* self = Find(c);
    return self && self->profile->downloads && self->profile->downloads->isVisible();
}

void QtWebEngineKit::DoOpenDownloadDialog(KitHandle c) {
    Controller* self = Find(c);
    if (!self) return;
    Profile& profile = *self->profile;
    EnsureDownloadWindow(profile);
    // Placed only when it is about to appear, so a window already open stays where the user has
    // moved it and is just raised.
    if (!profile.downloads->isVisible()) PlaceBeside(*profile.downloads, self->view);
    profile.downloads->show();
    profile.downloads->raise();
}

void QtWebEngineKit::DoCloseDownloadDialog(KitHandle c) {
    Controller* self = Find(c);
    // Hidden, not destroyed: the rows stay, and running downloads keep updating them.
    if (self && self->profile->downloads) self->profile->downloads->hide();
}

}  // namespace corvanta
