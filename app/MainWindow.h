#pragma once
// The main window "Corvanta": four tabs of features, their lists and buttons.
#include <QWidget>
#include <map>
#include <string>
#include <string_view>

#include <memory>
#include "app/FeatureHandlers.h"
#include "app/WorkerTask.h"

class QAction;
class QMenu;
class QTimer;
namespace Ui {
class MainWindow;
}

namespace corvanta {

class HistoryDialog;
class ListModel;
class RunJournal;
class SecretSaver;
class SecretStore;
class StoreRuns;
class WindowBridge;
struct ShopWriteKind;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Loads the token and the store cookie from `secrets`; the token is saved back there, on a
    // thread of its own, when editing ends, after a pause in typing and at closing.
    explicit MainWindow(SecretStore& secrets, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The short-link host named in the title of the share-link list.
    void SetShortLinkHost(std::string_view host);

    WindowBridge& Bridge() { return *bridge_; }
    ListModel* List(std::string_view name) const;
    // The worker task behind a feature button, or null.
    WorkerTask* Task(std::string_view button) const;
    QMenu* ProductListMenu() const { return productListMenu_; }
    QAction* RevealTokenAction() const { return revealToken_; }
    const std::string& StoreCookie() const { return storeCookie_; }

    // The results journal the collector runs are recorded in.
    RunJournal& ResultsJournal() { return *journal_; }
    // The flash-sale creations and cancellations, recorded in the same journal.
    StoreRuns& ShopWrites() { return *storeRuns_; }
    // At start-up: offers to put back an unfinished flash-sale creation or cancellation, and the
    // last collector run when it did not finish.
    void OfferRestore();
    // "历史记录": shows the dialog of past runs (not waiting for it to close).
    HistoryDialog* ShowHistory();

    // Stops every background run and waits until their threads have ended.
    void StopAllWork();
    // Saves the token box's text if it changed and waits until every save has been written.
    void FlushSecrets();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpLists();
    void SetUpTokenBox();
    void SetUpButtons();
    void AddTask(QAbstractButton* button, WorkerTask::Mode mode, std::function<WorkerRoutine()> routine);
    void AddFeatureTask(QAbstractButton* button, WorkerTask::Mode mode, Feature feature);
    void AddShopWriteTask(QAbstractButton* button, Feature feature, const ShopWriteKind& kind);
    void SetStartCheck(QAbstractButton* button, Feature feature);
    void AddUiFeature(QAbstractButton* button, Feature feature);
    void ExportOnUiThread(const std::string& list, QAbstractButton* button);
    void SaveToken();

    std::unique_ptr<Ui::MainWindow> ui_;
    SecretStore& secrets_;
    WindowBridge* bridge_ = nullptr;
    std::map<std::string, ListModel*, std::less<>> lists_;
    std::map<std::string, WorkerTask*, std::less<>> tasks_;
    QMenu* productListMenu_ = nullptr;
    QAction* revealToken_ = nullptr;
    std::string storeCookie_;
    std::unique_ptr<SecretSaver> saver_;
    QTimer* tokenPause_ = nullptr;
    std::string savedToken_;  // the last token given to the saver
    std::unique_ptr<RunJournal> journal_;
    std::unique_ptr<StoreRuns> storeRuns_;
};

}  // namespace corvanta
