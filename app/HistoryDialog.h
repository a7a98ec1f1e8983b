#pragma once
// "历史记录": the collector runs kept in the journal, newest first, with their date, feature,
// tasks, result rows and whether they went to their end; one can be put back into the window,
// its result list exported as the lists are, or deleted.
#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

#include "journal/Journal.h"

class QTableWidget;
namespace Ui {
class HistoryDialog;
}

namespace corvanta {

class RunJournal;
class WindowBridge;

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(RunJournal& journal, WindowBridge& bridge, QWidget* parent = nullptr);
    ~HistoryDialog() override;

    // Reads the sessions again.
    void Refresh();

private:
    // The table of sessions.
    QTableWidget* Table() const;
    // The session of the chosen row, none (with a notice) when no row is chosen.
    std::optional<JournalSession> ChosenSession();
    void RestoreChosen();
    void ExportChosen();
    void DeleteChosen();

    std::unique_ptr<Ui::HistoryDialog> ui_;
    RunJournal& journal_;
    WindowBridge& bridge_;
    std::vector<JournalSession> sessions_;  // as the table lists them
};

}  // namespace corvanta
