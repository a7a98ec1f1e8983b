#pragma once
// What the parts of the kit on Qt WebEngine share: the profile, page and new-window records
// behind the kit's handles, the page view, and the text conversions. Only the files of this
// folder include it.
#include <QPointer>
#include <QString>
#include <QWebEngineView>
#include <map>
#include <string>
#include <vector>

#include "browser/qtwebengine/QtWebEngineKit.h"

class QContextMenuEvent;
class QTreeWidget;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;

namespace corvanta {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// A page's view: its context menu goes through the kit so the program can add to it.
class KitView : public QWebEngineView {
public:
    KitView(QtWebEngineKit& kit, KitHandle handle, QWidget* parent)
        : QWebEngineView(parent), kit_(kit), handle_(handle) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QtWebEngineKit& kit_;
    KitHandle handle_;
};

// One engine profile per data folder, shared by every environment made for that folder.
struct QtWebEngineKit::Profile {
    KitHandle handle = 0;
    KitHandle cookieManager = 0;
    QWebEngineProfile* engine = nullptr;
    std::vector<KitCookie> jar;  // in the order the engine reported them
    QString downloadFolder;
    unsigned downloadFileMode = 0;
    std::string trustedRootPem;
    QPointer<QWidget> downloads;
    QTreeWidget* downloadList = nullptr;
};

// One page in its view.
struct QtWebEngineKit::Controller {
    KitHandle handle = 0;
    Profile* profile = nullptr;
    QPointer<KitView> view;
    QPointer<QWebEnginePage> page;  // the view's page (asking the view would make a default one)
    QWebChannel* channel = nullptr;
    WebMessageBridge* bridge = nullptr;
    std::map<KitEvent, std::vector<KitEventHandler>> handlers;
    KitSettings settings{};
    std::vector<QMetaObject::Connection> pageConnections;
};

// A page's request for a new window, while the program answers it.
struct QtWebEngineKit::Request {
    QPointer<QWebEnginePage> page;  // the page the new window opened in, until a view takes it
    bool deferred = false;
    bool handled = false;
    KitHandle newWindow = 0;
};

// Puts a tool window beside `anchor`'s window: to its right when the screen has room there, else
// to its left, else over its right edge; always wholly on the screen `anchor` is on.
void PlaceBeside(QWidget& tool, const QWidget* anchor);

}  // namespace corvanta
