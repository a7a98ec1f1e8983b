/*
 * Lists the journal's collector sessions in a table and restores, exports or deletes the chosen
 * one. Refresh fills the table and sessions_ in step, so a table row number is also an index into
 * sessions_, and ChosenSession relies on that. Refresh, export and delete open the journal afresh
 * from journal_.Path() and hold it just for that call, while restoring goes through RunJournal.
 */
#include "app/HistoryDialog.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableWidget>

#include "app/CsvExport.h"
#include "app/HistoryDialogControls.h"
#include "app/ListModel.h"
#include "app/MessageBox.h"
#include "app/NamedControl.h"
#include "app/RunJournal.h"
#include "app/WindowBridge.h"
#include "journal/Journal.h"
#include "ui_HistoryDialog.h"

namespace corvanta {

namespace {
using namespace history_dialog;

// The length is passed along because a string_view need not end in a zero byte.
QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The caller hands the new item to setItem, which makes the table its owner.
QTableWidgetItem* Item(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void CannotRead(QWidget* owner, const std::string& error) {
    MessageBox::Critical(owner, QStringLiteral("无法读取采集记录。\n") + ToQ(error));
}
}  // namespace

HistoryDialog::HistoryDialog(RunJournal& journal, WindowBridge& bridge, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::HistoryDialog>()), journal_(journal), bridge_(bridge) {
    // Creates the widgets, so it must come before the lookups by name below and before Refresh,
    // which needs the table.
    ui_->setupUi(this);
    const auto button = [this](std::string_view name) {
        return NamedControl<QAbstractButton>(*this, name, ControlKind::Button);
    };
    connect(button(history_dialog::kRestore), &QAbstractButton::clicked, this, &HistoryDialog::RestoreChosen);
    connect(button(history_dialog::kExport), &QAbstractButton::clicked, this, &HistoryDialog::ExportChosen);
    connect(button(history_dialog::kDelete), &QAbstractButton::clicked, this, &HistoryDialog::DeleteChosen);
    connect(button(history_dialog::kClose), &QAbstractButton::clicked, this, &QDialog::reject);
    Refresh();
}

// Defined here, where Ui::HistoryDialog is a complete type, as the unique_ptr needs to delete it.
HistoryDialog::~HistoryDialog() = default;

QTableWidget* HistoryDialog::Table() const {
    return NamedControl<QTableWidget>(*this, history_dialog::kSessions, ControlKind::List);
}

void HistoryDialog::Refresh() {
    QTableWidget& table = *Table();
    // Table and sessions_ are emptied before the journal is opened, so a failed read leaves both
    // empty rather than showing old rows.
    table.setRowCount(0);
    sessions_.clear();
    std::string error;
    const std::unique_ptr<Journal> journal = Journal::Open(journal_.Path(), &error);
    if (!journal) return CannotRead(this, error);
    const std::vector<JournalSession> sessions = journal->Sessions();
    for (auto session = sessions.rbegin(); session != sessions.rend(); ++session) {
        const Collector* feature = FindCollector(session->feature);
        // Skipping comes before insertRow and push_back, so both stay in step: sessions A, B, C
        // with B unknown give rows C, A and sessions_ {C, A}.
        if (feature == nullptr) continue;  // a command-line run of another kind
        const int row = table.rowCount();
        table.insertRow(row);
        table.setItem(row, kDate, Item(ToQ(session->started)));
        table.setItem(row, kFeature, Item(ToQ(feature->caption)));
        table.setItem(row, kTasks, Item(QString::number(session->tasks), true));
        table.setItem(row, kRows, Item(QString::number(session->rows), true));
        table.setItem(row, kState, Item(ToQ(session->clean ? kFinished : kUnfinished)));
        sessions_.push_back(*session);
    }
    table.resizeColumnsToContents();
    // Sizing the columns to their contents takes the last one out of its stretch: give it back,
    // so the table still reaches the dialog's right edge.
    QHeaderView& header = *table.horizontalHeader();
    header.setStretchLastSection(false);
    header.setStretchLastSection(true);
    if (table.rowCount() > 0) table.selectRow(0);
}

std::optional<JournalSession> HistoryDialog::ChosenSession() {
    const int row = Table()->currentRow();
    // currentRow() is -1 when nothing is chosen, so the sign is tested before the cast to an
    // unsigned type.
    if (row < 0 || static_cast<std::size_t>(row) >= sessions_.size()) {
        MessageBox::Information(this, QStringLiteral("请先选择一条记录。"));
        return std::nullopt;
    }
    return sessions_[static_cast<std::size_t>(row)];
}

void HistoryDialog::RestoreChosen() {
    const std::optional<JournalSession> session = ChosenSession();
    if (!session) return;
    // The restore replaces what the lists hold now: never without asking.
    bool holdsRows = false;
    for (const std::string& name : {session->taskList, session->resultList}) {
        const ListModel* list = bridge_.List(name);
        holdsRows = holdsRows || (list != nullptr && list->RowCount() > 0);
    }
    // With both lists empty there is nothing to lose and the question is skipped. A refusal leaves
    // the dialog open.
    if (holdsRows && !MessageBox::Question(this, QStringLiteral("当前列表中已有内容，恢复将替换它们，是否继续？"))) {
        return;
    }
    // The dialog closes only when the restore reports success; otherwise the user can choose
    // another session.
    if (journal_.Restore(*session)) accept();
}

void HistoryDialog::ExportChosen() {
    const std::optional<JournalSession> session = ChosenSession();
    if (!session) return;
    std::string error;
    const std::unique_ptr<Journal> journal = Journal::Open(journal_.Path(), &error);
    // Null when the journal did not open and also when the bridge has no such list, so past the
    // next check both pointers are usable.
    const ListModel* list = journal ? bridge_.List(session->resultList) : nullptr;
    if (list == nullptr) return CannotRead(this, error);
    std::vector<std::vector<std::string>> rows;
    journal->ReadRows(session->id, session->resultList, [&](const JournalRow& row) {
        rows.push_back(row.cells);
        // Fits a recorded row to the list's present columns: 5 cells for 7 columns gain two empty
        // ones, and surplus cells are cut off.
        rows.back().resize(list->Columns().size());
        return true;
    });
    std::string name;
    ExportRows(bridge_, StopToken(), list->Columns(), rows, name);
}

void HistoryDialog::DeleteChosen() {
    const std::optional<JournalSession> session = ChosenSession();
    if (!session) return;
    // A session still being recorded is turned away before the question, so its run keeps the
    // session it writes to.
    if (journal_.RecordingSession(session->id)) {
        MessageBox::Information(this, QStringLiteral("这条记录正在采集中，不能删除。"));
        return;
    }
    if (!MessageBox::Question(this, QStringLiteral("确定删除这条采集记录吗？"))) return;
    std::string error;
    const std::unique_ptr<Journal> journal = Journal::Open(journal_.Path(), &error);
    // DeleteSession runs only on an open journal; both calls report through the same error text.
    if (!journal || !journal->DeleteSession(session->id, &error)) {
        MessageBox::Critical(this, QStringLiteral("无法删除这条采集记录。\n") + ToQ(error));
        return;
    }
    // Reading everything again keeps row numbers and sessions_ matched after the removal.
    Refresh();
}

}  // namespace corvanta
