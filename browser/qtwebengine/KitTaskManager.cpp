// The task manager: the open pages with their render process and its memory.
#include "browser/qtwebengine/KitInternals.h"

#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <cstdlib>
#include <fstream>
#include <string>

namespace corvanta {

namespace {

// Resident memory of a process in KiB, 0 when it cannot be read.
long long ResidentKb(long long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    }
    return 0;
}

}  // namespace

std::vector<QtWebEngineKit::PageProcess> QtWebEngineKit::PageProcesses() const {
    std::vector<PageProcess> pages;
    for (const auto& [handle, controller] : controllers_) {
        if (!controller->view) continue;
        QWebEnginePage* page = controller->page;
        if (!page) continue;
        PageProcess process;
        process.title = S(page->title());
        process.url = S(page->url().toString());
        process.pid = page->renderProcessPid();
        process.residentKb = process.pid > 0 ? ResidentKb(process.pid) : 0;
        pages.push_back(std::move(process));
    }
    return pages;
}

// The engine has no task manager of its own: a small window lists the open pages with their
// render process and its memory, refreshed every second while it is shown.
void QtWebEngineKit::DoOpenTaskManager(KitHandle c) {
    if (!Find(c)) return;
    if (!taskManager_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("任务管理器"));
        window->setWindowTitle(QStringLiteral("任务管理器"));
        window->resize(720, 320);
        auto* list = new QTreeWidget(window);
        list->setObjectName(QStringLiteral("列表_任务"));
        list->setRootIsDecorated(false);
        list->setHeaderLabels(
            {QStringLiteral("标题"), QStringLiteral("网址"), QStringLiteral("进程"), QStringLiteral("内存")});
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(list);
        auto refresh = [this, list] {
            list->clear();
            for (const PageProcess& page : PageProcesses()) {
                list->addTopLevelItem(new QTreeWidgetItem(
                    {Q(page.title), Q(page.url), page.pid > 0 ? QString::number(page.pid) : QStringLiteral("-"),
                     QStringLiteral("%1 MB").arg(static_cast<double>(page.residentKb) / 1024.0, 0, 'f', 1)}));
            }
        };
        auto* timer = new QTimer(window);
        QObject::connect(timer, &QTimer::timeout, window, refresh);
        timer->start(1000);
        refresh();
        taskManager_ = window;
        PlaceBeside(*window, Find(c)->view);
    }
    taskManager_->show();
    taskManager_->raise();
}

}  // namespace corvanta
