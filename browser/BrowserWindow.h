#pragma once
// The embedded browser's window "Browser": a hand-drawn tab strip, ←, →, "R/S", the address box
// and the "M" menu, one kit page per tab. It lives from one OpenBrowser call until the user
// closes it; closing it captures the profile's cookies for OpenBrowser.
#include <QWidget>
#include <string>

#include "browser/BrowserKit.h"
#include "browser/BrowserSettings.h"
#include "browser/TabTable.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace corvanta {

class TabStrip;

struct BrowserOpenRequest {
    std::string url;
    std::string caption = "浏览器";
    std::string cookieText;  // planted before the page is shown again; empty = none
    std::string cookieDomain;
    std::string cookiePath = "/";
    bool clearData = false;
};

// The capture of the last closing (or "取cookies"), kept from one opening to the next.
std::string CapturedCookies();

class BrowserWindow : public QWidget {
    Q_OBJECT
public:
    BrowserWindow(BrowserKit& kit, BrowserSettings settings, BrowserOpenRequest request);
    ~BrowserWindow() override;

    void OpenTab(const std::string& url, bool navigate);
    void SelectTab(int slot, bool closing);
    // Removes a tab whose page the caller has already closed.
    void CloseTab(int slot);
    std::string CaptureCookies();
    void PlantCookies(const std::string& text, std::string domain, std::string path);

    const TabTable& Tabs() const { return tabs_; }
    KitHandle CurrentPage() const { return tabs_.CurrentController(); }
    QMenu* Menu() const { return menu_; }
    BrowserKit& Kit() const { return kit_; }

    // The tab strip's mouse: a press on a piece, a release, a press on no piece.
    void PressStrip(const QPoint& at);
    void ReleaseStrip(const QPoint& at);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Adds `controller` as the new current tab (a full table leaves it without one).
    void AddTab(KitHandle controller);
    void AttachPageEvents(KitHandle controller);
    void LayOut();
    void BuildMenu();
    // The menu commands; each does nothing with no tab open.
    void ClearBrowsingData();
    void ShowTaskManager();
    void ToggleDownloads();
    void SaveScreenshot();
    void SetUserAgent();
    void ShowCookies();
    void RunScript();
    void PlantTestCookies();
    void LoadUrl();

    BrowserKit& kit_;
    BrowserSettings settings_;
    BrowserOpenRequest request_;
    KitHandle environment_ = 0;
    TabTable tabs_;
    int pressedSlot_ = 0;
    TabStrip* strip_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    QPushButton* reload_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
};

// The environment's command-line switches: the fixed two and the deployment's name mapping.
std::string BrowserArguments(const BrowserSettings& settings);

}  // namespace corvanta
