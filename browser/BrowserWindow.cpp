/*
 * Runs the browser window, in which a tab stands for one kit page and the strip is painted by hand
 * from the tab table. OpenTab and the new-window handler create a page and pass it to AddTab,
 * which hides the page shown so far and has SelectTab show the new one. Mouse events on the strip
 * go through HitTest to a slot number, where 0 means no tab. The destructor stores the cookies
 * while the pages still live, so that CapturedCookies can return them after the window is gone.
 */
#include "browser/BrowserWindow.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "browser/BrowserDialogs.h"
#include "browser/CookieText.h"
#include "platform/AtomicFile.h"

namespace corvanta {

namespace {

// A function's static outlives the windows: the destructor of one fills it, and the text is read
// after that window is gone.
std::string& CaptureStore() {
    // Only the UI thread reads and writes it.
    static std::string captured;
    return captured;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The tab images: caps 30 × 28, middle 37 × 28 (stretched), close 14 × 14. Active tabs are
// white and joined to the page; normal ones grey.
struct TabImages {
    QPixmap left, middle, right;
};

QPixmap Cap(bool leftSide, bool active) {
    QPixmap image(kTabCap, kTabHeight);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A slanted edge, as tabs of a browser have.
    if (leftSide) {
        path.moveTo(0, kTabHeight);
        path.cubicTo(12, kTabHeight, 10, 3, 22, 3);
        path.lineTo(kTabCap, 3);
        path.lineTo(kTabCap, kTabHeight);
    } else {
        path.moveTo(kTabCap, kTabHeight);
        path.cubicTo(kTabCap - 12, kTabHeight, kTabCap - 10, 3, kTabCap - 22, 3);
        path.lineTo(0, 3);
        path.lineTo(0, kTabHeight);
    }
    path.closeSubpath();
    painter.fillPath(path, active ? QColor(255, 255, 255) : QColor(214, 218, 224));
    painter.setPen(QColor(137, 137, 137));
    // The fill takes the closed path, but the outline gets an open one without the bottom and the
    // inner side, so a tab shows no line where it meets the page or its middle piece.
    QPainterPath edge;
    if (leftSide) {
        edge.moveTo(0, kTabHeight);
        edge.cubicTo(12, kTabHeight, 10, 3, 22, 3);
        edge.lineTo(kTabCap, 3);
    } else {
        edge.moveTo(kTabCap, kTabHeight);
        edge.cubicTo(kTabCap - 12, kTabHeight, kTabCap - 10, 3, kTabCap - 22, 3);
        edge.lineTo(0, 3);
    }
    painter.drawPath(edge);
    return image;
}

QPixmap Middle(bool active) {
    QPixmap image(37, kTabHeight);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 3, 37, kTabHeight - 3, active ? QColor(255, 255, 255) : QColor(214, 218, 224));
    painter.setPen(QColor(137, 137, 137));
    painter.drawLine(0, 3, 36, 3);
    return image;
}

QPixmap CloseImage() {
    QPixmap image(14, 14);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 1.6));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 3.5), QPointF(3.5, 10.5));
    return image;
}

const TabImages& Images(bool active) {
    // Built at the first call, not at program start, because a QPixmap needs the running
    // QGuiApplication.
    static const TabImages normal{Cap(true, false), Middle(false), Cap(false, false)};
    static const TabImages current{Cap(true, true), Middle(true), Cap(false, true)};
    return active ? current : normal;
}

}  // namespace

std::string CapturedCookies() { return CaptureStore(); }

std::string BrowserArguments(const BrowserSettings& settings) {
    std::string arguments = "--allow-file-access-from-files --autoplay-policy=no-user-gesture-required";
    // The rules hold spaces ("MAP host:port address:port"), so without the quotes they could fall
    // apart into several arguments.
    if (!settings.hostResolverRules.empty())
        arguments += " --host-resolver-rules=\"" + settings.hostResolverRules + "\"";
    return arguments;
}

// `动画框_导航栏`: draws the tabs from the tab table on every paint and reports the mouse.
class TabStrip : public QWidget {
public:
    explicit TabStrip(BrowserWindow& window) : QWidget(&window), window_(window) {
        setObjectName(QStringLiteral("动画框_导航栏"));
    }

    // Worked out anew on each call from the table and the strip's width, so painting and hit
    // testing agree after a tab change or a resize without a cache to refresh.
    std::vector<TabPlacement> Placements() const {
        return LayOutTabs(window_.Tabs().Tabs(), window_.Tabs().Current(), width());
    }

    // The topmost tab under `at` and whether `at` is on its close button.
    std::pair<int, bool> HitTest(const QPoint& at) const {
        std::vector<TabPlacement> placements = Placements();
        // Highest layer first, so where two tabs overlap the press goes to the one painted in
        // front.
        std::stable_sort(placements.begin(), placements.end(),
                         [](const TabPlacement& a, const TabPlacement& b) { return a.layer > b.layer; });
        for (const TabPlacement& place : placements) {
            if (!QRect(place.x, 0, place.width, kTabHeight).contains(at)) continue;
            // For a tab at x 100 and 160 wide the button spans x 230 to 243 and y 6 to 19, the
            // square where paintEvent puts the close image.
            const bool close = QRect(place.x + place.width - kTabCap, 6, 14, 14).contains(at);
            return {place.slot, close};
        }
        return {0, false};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int count = window_.Tabs().Count();
        const int top = count > 0 ? 24 : 0;
        if (top >= height()) return;
        // Grey (229) on the first row to white on the last, each channel cut to a whole number.
        const int rows = height() - top;
        for (int i = 1; i <= rows; ++i) {
            // With 16 rows the levels run 229, 230, 232 and on to 255; the test for a single row
            // avoids a division by zero.
            const int level = rows > 1 ? 229 + (255 - 229) * (i - 1) / (rows - 1) : 229;
            painter.setPen(QColor(level, level, level));
            painter.drawLine(0, top + i - 1, width() - 1, top + i - 1);
        }
        painter.setPen(QColor(137, 137, 137));
        painter.drawLine(0, top, width() - 1, top);
        painter.setPen(Qt::white);
        painter.drawLine(1, top + 1, width() - 2, top + 1);

        std::vector<TabPlacement> placements = Placements();
        // Lowest layer first, so that later tabs cover the overlapping edges of earlier ones.
        // Painted after the border line, the tabs also cover it, which joins the current one to
        // the page.
        std::stable_sort(placements.begin(), placements.end(),
                         [](const TabPlacement& a, const TabPlacement& b) { return a.layer < b.layer; });
        static const QPixmap close = CloseImage();
        const int current = window_.Tabs().Current();
        for (const TabPlacement& place : placements) {
            // A tab looks current exactly while it is current.
            const TabImages& images = Images(place.slot == current);
            painter.drawPixmap(place.x, 0, images.left);
            painter.drawPixmap(QRect(place.x + kTabCap, 0, place.width - 2 * kTabCap, kTabHeight), images.middle);
            painter.drawPixmap(place.x + place.width - kTabCap, 0, images.right);
            painter.setPen(Qt::black);
            painter.drawText(QRect(place.x + kTabCap, 6, place.width - 2 * kTabCap, 16),
                             Qt::AlignLeft | Qt::AlignVCenter, Q(place.title));
            painter.drawPixmap(place.x + place.width - kTabCap, 6, close);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window_.PressStrip(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window_.ReleaseStrip(event->position().toPoint());
    }

private:
    BrowserWindow& window_;
};

BrowserWindow::BrowserWindow(BrowserKit& kit, BrowserSettings settings, BrowserOpenRequest request)
    : QWidget(nullptr, Qt::Window), kit_(kit), settings_(std::move(settings)), request_(std::move(request)) {
    setObjectName(QStringLiteral("BrowserWindow"));
    setWindowTitle(QStringLiteral("浏览器"));
    // Closing deletes the window, which runs the capture in the destructor and then emits
    // destroyed, the signal OpenBrowser waits for. The window must therefore be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // No resizeEvent arrives before the window is shown, so LayOut does not run here while the
    // child pointers are still null.
    setGeometry(50, 50, 1785, 940);

    // Created before the buttons and the address box, which overlap its lowest rows: later
    // siblings are stacked on top and so stay visible and clickable.
    strip_ = new TabStrip(*this);
    auto button = [this](const char* name, const char* text) {
        auto* created = new QPushButton(QString::fromUtf8(text), this);
        created->setObjectName(QString::fromUtf8(name));
        created->setFocusPolicy(Qt::NoFocus);
        return created;
    };
    back_ = button("按钮1", "←");
    forward_ = button("按钮2", "→");
    reload_ = button("按钮3", "R/S");
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("编辑框1"));
    menuButton_ = button("按钮4", "M");
    BuildMenu();

    connect(back_, &QPushButton::clicked, this, [this] { kit_.GoBack(CurrentPage()); });
    connect(forward_, &QPushButton::clicked, this, [this] { kit_.GoForward(CurrentPage()); });
    connect(reload_, &QPushButton::clicked, this, [this] { kit_.Reload(CurrentPage()); });
    // Enter navigates the current tab only; the line edit inserts nothing for it.
    connect(address_, &QLineEdit::returnPressed, this,
            [this] { kit_.Navigate(CurrentPage(), AddressToOpen(address_->text().toStdString())); });
    connect(menuButton_, &QPushButton::clicked, this, [this] { menu_->popup(QCursor::pos()); });

    KitEnvironmentOptions options;
    options.additionalArguments = BrowserArguments(settings_);
    options.userDataFolder = settings_.profileFolder;
    options.downloadFolder = settings_.downloadFolder;
    options.downloadFileMode = UserFileMode();
    options.trustedRootPem = settings_.trustedRootPem;
    options.disableSandbox = settings_.disableSandbox;
    environment_ = kit_.CreateEnvironment(options);

    // The child widgets must exist by now, since SelectTab writes to address_ and LayOut moves
    // strip_ and the buttons.
    OpenTab(request_.url, true);
    setWindowTitle(Q(request_.caption.empty() ? std::string("浏览器") : request_.caption));
    // Comes before the planting, because clearing afterwards could take the new cookies with it.
    if (request_.clearData) kit_.ClearAllBrowsingData(kit_.Profile(CurrentPage()), nullptr);
    if (!request_.cookieText.empty()) {
        PlantCookies(request_.cookieText, request_.cookieDomain, request_.cookiePath);
        // The first load may have left without them.
        kit_.Stop(CurrentPage());
        kit_.Navigate(CurrentPage(), request_.url);
    }
    LayOut();
}

BrowserWindow::~BrowserWindow() {
    // The pages go with this window (they are its children); the capture comes first.
    CaptureCookies();
}

void BrowserWindow::OpenTab(const std::string& url, bool navigate) {
    const KitHandle controller = kit_.CreateController(environment_, this);
    AttachPageEvents(controller);
    kit_.SetBounds(controller, QRect(0, 40, width(), height() - 40));
    if (navigate) kit_.Navigate(controller, url);
    AddTab(controller);
}

void BrowserWindow::AddTab(KitHandle controller) {
    const KitHandle previous = tabs_.CurrentController();
    const int slot = tabs_.Open(controller);
    if (slot) {
        kit_.SetVisible(previous, false);
        // Passing true for closing only stops SelectTab from hiding the previous page a second
        // time; nothing is being closed.
        SelectTab(slot, true);
    } else {
        // All 100 slots are taken: the page exists but has no tab and is never shown.
        kit_.SetVisible(controller, false);
    }
    strip_->update();
}

void BrowserWindow::AttachPageEvents(KitHandle controller) {
    kit_.Attach(controller, KitEvent::WindowCloseRequested, [this](KitHandle sender, KitHandle) {
        kit_.Close(sender);
        CloseTab(tabs_.SlotOf(sender));
    });
    kit_.Attach(controller, KitEvent::NewWindowRequested, [this](KitHandle, KitHandle args) {
        if (tabs_.Count() >= TabTable::kSlots) {
            // No room for another tab: the window is refused rather than opened unseen.
            kit_.SetHandled(args, true);
            return;
        }
        // The page is created asynchronously, so the deferral keeps the request open after this
        // handler returns. Both branches of the callback must complete it.
        const KitHandle deferral = kit_.GetDeferral(args);
        // The window may be closed before the page arrives. Then self turns null, and kit is
        // captured apart because kit_ cannot be reached through a deleted window.
        QPointer<BrowserWindow> self(this);
        BrowserKit& kit = kit_;
        kit_.CreateControllerAsync(environment_, this, [self, &kit, args, deferral](KitHandle created) {
            if (self && created) {
                self->AddTab(created);
                // The request must be marked handled and given its page before the deferral is
                // completed, as completing it ends the request.
                kit.SetHandled(args, true);
                kit.SetNewWindow(args, created);
                kit.CompleteDeferral(deferral);
                self->AttachPageEvents(created);
                self->LayOut();
            } else {
                kit.CompleteDeferral(deferral);
            }
        });
    });
    kit_.Attach(controller, KitEvent::SourceChanged, [this](KitHandle sender, KitHandle) {
        // Background pages change their address too; SelectTab reads it when such a tab comes to
        // the front.
        if (sender == CurrentPage()) address_->setText(Q(kit_.Url(sender)));
    });
    kit_.Attach(controller, KitEvent::DocumentTitleChanged, [this](KitHandle sender, KitHandle) {
        tabs_.SetTitle(tabs_.SlotOf(sender), kit_.DocumentTitle(sender));
        strip_->update();
    });
    kit_.Attach(controller, KitEvent::ContextMenuRequested, [this](KitHandle, KitHandle menu) {
        const KitHandle item = kit_.CreateContextMenuItem(environment_, "自定义菜单项");
        kit_.AppendMenuItem(menu, item);
        constexpr int kItemValue = 1000;
        kit_.AttachItemSelected(item, [] {
            // After the menu has gone: a box inside the menu's own signal would nest loops.
            QTimer::singleShot(
                0, [] { BrowserDialogs::Message(QString(), QStringLiteral("选择菜单项：%1").arg(kItemValue)); });
        });
        kit_.ReleaseObject(item);
    });
    kit_.Attach(controller, KitEvent::WebMessageReceived, [this](KitHandle, KitHandle message) {
        // The text is copied out at once, while the message is at hand. The box waits for the next
        // turn of the event loop, so that its own loop does not run inside the handler.
        const QString json = Q(kit_.MessageAsJson(message));
        QTimer::singleShot(0, [json] { BrowserDialogs::Message(QString(), json); });
    });
    KitSettings pageSettings = kit_.Settings(controller);
    SettingOf(pageSettings, KitSetting::WebMessageEnabled) = true;
    kit_.SetSettings(controller, pageSettings);
}

// Makes `slot` current and shows its page. With `closing` true the caller has dealt with the old
// page, so it is not hidden here; a refused slot changes nothing on screen.
void BrowserWindow::SelectTab(int slot, bool closing) {
    const KitHandle previous = tabs_.CurrentController();
    if (!tabs_.Select(slot)) return;
    if (!closing && previous && previous != tabs_.CurrentController()) kit_.SetVisible(previous, false);
    const KitHandle current = tabs_.CurrentController();
    kit_.SetVisible(current, true);
    address_->setText(Q(kit_.Url(current)));
    // LayOut sizes only the current page, so a page that was hidden during a resize gets its
    // proper bounds here.
    LayOut();
    strip_->update();
}

void BrowserWindow::CloseTab(int slot) {
    if (slot < 1 || slot > tabs_.Count()) return;
    const int wasCurrent = tabs_.Current();
    const int next = tabs_.Close(slot);
    // Closing a background tab leaves the page on show alone. Only when the current tab goes does
    // another take its place, with `closing` true because the old page is already closed.
    if (next && wasCurrent == slot) SelectTab(next, true);
    // No tab is left: the window stays open with an empty address box.
    if (!next) address_->clear();
    strip_->update();
}

void BrowserWindow::PressStrip(const QPoint& at) {
    const auto [slot, onClose] = strip_->HitTest(at);
    if (!slot) {
        // The empty strip drags the window, as its caption would.
        if (QWindow* handle = windowHandle()) handle->startSystemMove();
        return;
    }
    pressedSlot_ = slot;
    if (onClose) {
        // The tabs may move under the pointer when one closes; without a pressed slot the coming
        // release does not select whichever tab is there now.
        pressedSlot_ = 0;
        kit_.Close(tabs_.Tab(slot).controller);
        CloseTab(slot);
    }
}

void BrowserWindow::ReleaseStrip(const QPoint& at) {
    const int pressed = pressedSlot_;
    // Cleared whatever the release hits, so a press does not carry over to a later release.
    // Pressing tab 2 and letting go over tab 3 changes nothing.
    pressedSlot_ = 0;
    if (!pressed || strip_->HitTest(at).first != pressed) return;
    if (pressed != tabs_.Current()) SelectTab(pressed, false);
}

void BrowserWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void BrowserWindow::LayOut() {
    const int cw = width();
    const int ch = height();
    strip_->setGeometry(0, 0, cw, 40);
    back_->setGeometry(8, 28, 32, 32);
    forward_->setGeometry(48, 28, 32, 32);
    reload_->setGeometry(88, 28, 32, 32);
    // At a window width of 1785 the box is 1609 wide and ends at 1737, 8 short of the menu button
    // at 1745. Below 176 the width stays at 0 instead of going negative.
    address_->setGeometry(128, 28, std::max(0, cw - 176), 32);
    menuButton_->setGeometry(cw - 40, 28, 32, 32);
    kit_.SetBounds(CurrentPage(), QRect(0, 60, cw, std::max(0, ch - 60)));
    strip_->update();
}

std::string BrowserWindow::CaptureCookies() {
    const KitHandle current = CurrentPage();
    // With no tab open there is no page to ask, so the previous capture stays.
    if (!current) return CaptureStore();
    CaptureStore() = CapturedCookieText(kit_.Cookies(kit_.CookieManager(current), ""));
    return CaptureStore();
}

void BrowserWindow::PlantCookies(const std::string& text, std::string domain, std::string path) {
    if (domain.empty()) domain = settings_.cookieDomain;
    if (path.empty()) path = "/";
    const KitHandle current = CurrentPage();
    if (!current) return;
    const KitHandle manager = kit_.CookieManager(current);
    for (const auto& [name, value] : CookiesToPlant(text))
        kit_.SetCookie(manager, KitCookie{name, value, domain, path});
}

}  // namespace corvanta
