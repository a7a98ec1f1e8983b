/*
 * Lets feature code read and change the main window from a thread that may not touch widgets
 * itself. Each method packs its arguments into a closure and hands it to the bridge with the
 * port's token: reads and dialogs go through Call, which brings a value back, while most changes
 * go through Post, which brings none. Controls are looked up by name inside the closure. The
 * closures own their names and texts, because the storage behind a string_view argument may be
 * gone by the time they run.
 */
#include "app/GuiWindowPort.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "app/ListModel.h"
#include "app/MessageBox.h"
#include "platform/ControlNames.h"

namespace corvanta {

namespace {
QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr std::string_view kPort = "GuiWindowPort";

// The control of that name and kind; a missing one is a misspelt name (reported in debug builds).
template <typename T>
T* Find(const WindowBridge& bridge, const std::string& name, std::string_view expected) {
    T* control = bridge.Control<T>(name);
    // The null is still returned after the report, so callers test it and either do nothing or
    // give a neutral value.
    if (control == nullptr) ReportUnknownControl(kPort, name, expected);
    return control;
}

ListModel* FindList(const WindowBridge& bridge, const std::string& name) {
    ListModel* model = bridge.List(name);
    if (model == nullptr) ReportUnknownControl(kPort, name, KindName(ControlKind::List));
    return model;
}

// Tries one kind of control after another and reports only when the last has failed. It asks the
// bridge directly because Find would report a wrong name at every failed guess: a label misses
// twice, as line edit and as button, before its text is read.
std::string TextOf(const WindowBridge& bridge, const std::string& name) {
    if (auto* edit = bridge.Control<QLineEdit>(name)) return edit->text().toStdString();
    if (auto* button = bridge.Control<QAbstractButton>(name)) return button->text().toStdString();
    if (auto* label = bridge.Control<QLabel>(name)) return label->text().toStdString();
    if (auto* combo = bridge.Control<QComboBox>(name)) return combo->currentText().toStdString();
    if (auto* text = bridge.Control<QPlainTextEdit>(name)) return text->toPlainText().toStdString();
    if (auto* group = bridge.Control<QGroupBox>(name)) return group->title().toStdString();
    ReportUnknownControl(kPort, name, "control with a text");
    return {};
}
}  // namespace

std::string GuiWindowPort::Text(std::string_view control) {
    return bridge_.Call(
        token_, [b = &bridge_, name = std::string(control)] { return TextOf(*b, name); }, std::string());
}

// Reads all the controls in one closure, so the texts belong to the same moment. Separate Text
// calls could mix values from before and after an edit.
void GuiWindowPort::ReadTexts(std::span<const std::string_view> controls, std::span<std::string> texts) {
    std::vector<std::string> names(controls.begin(), controls.end());
    std::vector<std::string> read = bridge_.Call(
        token_,
        [b = &bridge_, names = std::move(names)] {
            std::vector<std::string> values;
            values.reserve(names.size());
            for (const std::string& name : names) values.push_back(TextOf(*b, name));
            return values;
        },
        std::vector<std::string>(controls.size()));
    // Results match the names by position, and the shorter side sets the limit: five names with
    // room for three fill three texts. The fallback holds one empty string per control, so it
    // overwrites old contents instead of leaving them.
    for (std::size_t i = 0; i < read.size() && i < texts.size(); ++i) texts[i] = std::move(read[i]);
}

int GuiWindowPort::CurrentIndex(std::string_view comboBox) {
    return bridge_.Call(
        token_,
        [b = &bridge_, name = std::string(comboBox)] {
            const auto* combo = Find<QComboBox>(*b, name, KindName(ControlKind::ComboBox));
            // Qt also uses -1 for a combo box with nothing selected, so a missing control reads as
            // no selection.
            return combo ? combo->currentIndex() : -1;
        },
        -1);
}

bool GuiWindowPort::IsChecked(std::string_view checkBox) {
    return bridge_.Call(
        token_,
        [b = &bridge_, name = std::string(checkBox)] {
            // Looked up as the common button base class, so a checkable push button works as well
            // as a check box; a button that is not checkable answers false.
            const auto* box = Find<QAbstractButton>(*b, name, "check box or button");
            return box != nullptr && box->isChecked();
        },
        false);
}

int GuiWindowPort::RowCount(std::string_view list) {
    return bridge_.Call(
        token_,
        [b = &bridge_, name = std::string(list)] {
            const ListModel* model = FindList(*b, name);
            // A missing list counts as empty, so a loop over its rows does nothing.
            return model ? model->RowCount() : 0;
        },
        0);
}

std::string GuiWindowPort::Cell(std::string_view list, int row, int column) {
    return bridge_.Call(
        token_,
        [b = &bridge_, name = std::string(list), row, column] {
            const ListModel* model = FindList(*b, name);
            return model ? model->Cell(row, column) : std::string();
        },
        std::string());
}

void GuiWindowPort::AppendRow(std::string_view list, std::vector<std::string> cells, bool numbered) {
    bridge_.PostAppend(token_, std::string(list), std::move(cells), numbered);
}

void GuiWindowPort::SetCell(std::string_view list, int row, int column, std::string text) {
    // The closure is mutable so that it can move its text into the model; in a const one std::move
    // would copy. The row number is applied to the list as it is when the closure runs.
    bridge_.Post(token_, [b = &bridge_, name = std::string(list), row, column, text = std::move(text)]() mutable {
        if (ListModel* model = FindList(*b, name)) model->SetCell(row, column, std::move(text));
    });
}

void GuiWindowPort::ClearRows(std::string_view list) {
    bridge_.Post(token_, [b = &bridge_, name = std::string(list)] {
        if (ListModel* model = FindList(*b, name)) model->ClearRows();
    });
}

std::vector<int> GuiWindowPort::SelectedRows(std::string_view list) {
    return bridge_.Call(
        token_,
        [b = &bridge_, name = std::string(list)] {
            std::vector<int> rows;
            const auto* view = Find<QTreeView>(*b, name, KindName(ControlKind::List));
            if (view == nullptr || view->selectionModel() == nullptr) return rows;
            // The selection holds an index per selected cell, so a row can appear several times.
            // Sorting brings equal rows together, which unique needs: cells (4,0), (4,1), (2,0)
            // give 4, 4, 2, then 2, 4, 4, then 2, 4.
            for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) rows.push_back(index.row());
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            return rows;
        },
        std::vector<int>());
}

void GuiWindowPort::SetCaption(std::string_view button, std::string text) {
    bridge_.Post(token_, [b = &bridge_, name = std::string(button), text = std::move(text)] {
        if (auto* control = Find<QAbstractButton>(*b, name, KindName(ControlKind::Button)))
            control->setText(QString::fromStdString(text));
    });
}

void GuiWindowPort::SetEnabled(std::string_view control, bool enabled) {
    bridge_.Post(token_, [b = &bridge_, name = std::string(control), enabled] {
        if (auto* widget = Find<QWidget>(*b, name, "control")) widget->setEnabled(enabled);
    });
}

void GuiWindowPort::SetProgressMaximum(std::string_view progressBar, int maximum) {
    bridge_.Post(token_, [b = &bridge_, name = std::string(progressBar), maximum] {
        // Qt draws a bar whose range is 0..0 as busy; with nothing to do the bar stays empty.
        if (auto* bar = Find<QProgressBar>(*b, name, KindName(ControlKind::ProgressBar))) {
            bar->setMaximum(std::max(maximum, 1));
        }
    });
}

// QProgressBar ignores a value outside its range, so the maximum has to be raised before a
// position beyond the old one is set.
void GuiWindowPort::SetProgress(std::string_view progressBar, int position) {
    bridge_.Post(token_, [b = &bridge_, name = std::string(progressBar), position] {
        if (auto* bar = Find<QProgressBar>(*b, name, KindName(ControlKind::ProgressBar))) bar->setValue(position);
    });
}

bool GuiWindowPort::AskYesNo(std::string_view question) {
    // The fallback is no as well, so a call that ends without an answer does not count as consent.
    return bridge_.Call(
        token_,
        // A worker asks before it throws rows away or writes to the shop: Enter must not say yes.
        [b = &bridge_, text = ToQ(question)] { return MessageBox::Question(&b->Window(), text, false); }, false);
}

// Uses Call although the result is dropped, because Call makes a worker wait for the box to be
// closed and Post would not.
void GuiWindowPort::Notify(std::string_view message) {
    bridge_.Call(
        token_,
        [b = &bridge_, text = ToQ(message)] {
            MessageBox::Information(&b->Window(), text);
            return true;
        },
        false);
}

void GuiWindowPort::NotifyOffering(std::string_view message, std::string_view button) {
    bridge_.Call(
        token_,
        [b = &bridge_, text = ToQ(message), name = std::string(button)] {
            // The pointer turns null if the button is destroyed while the box is open or before
            // the timer fires, which is why the delayed click tests it again.
            QPointer<QAbstractButton> offered = Find<QAbstractButton>(*b, name, KindName(ControlKind::Button));
            // Without the button the message is still shown, only without the offer.
            if (offered.isNull()) {
                MessageBox::Information(&b->Window(), text);
                return true;
            }
            if (MessageBox::Offer(&b->Window(), text, offered->text())) {
                // Pressed once this call has returned: the button's work (a login in the browser)
                // runs on the UI thread and must not keep the worker waiting for its answer.
                QTimer::singleShot(0, offered, [offered] {
                    if (offered) offered->click();
                });
            }
            return true;
        },
        false);
}

void GuiWindowPort::ShowStatus(std::string_view text) {
    bridge_.Call(
        token_,
        [b = &bridge_, line = ToQ(text)] {
            // Found by type, not by name, so nothing is reported when the window has no status
            // bar; the text is then dropped.
            if (auto* status = b->Window().findChild<QStatusBar*>()) status->showMessage(line);
            return true;
        },
        false);
}

// Qt's clipboard belongs to the GUI thread, so even this read, which touches no control, goes
// through the bridge.
std::string GuiWindowPort::ClipboardText() {
    return bridge_.Call(
        token_, [] { return QGuiApplication::clipboard()->text().toStdString(); }, std::string());
}

void GuiWindowPort::SetClipboardText(std::string text) {
    bridge_.Post(token_,
                 [text = std::move(text)] { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); });
}

}  // namespace corvanta
