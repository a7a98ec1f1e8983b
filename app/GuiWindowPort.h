/*
 * Implements WindowPort on top of a WindowBridge, so a feature routine reads and writes controls
 * by name and needs no widget pointer. The port holds just the bridge and one run's StopToken, so
 * it can be built on the stack for a single call, as MainWindow does for start checks and for
 * routines run straight from a click.
 */
#pragma once
// The main window as a worker sees it. One port per run of a feature: its writes are dropped
// and its waits end once that run is stopped.
#include "app/WindowBridge.h"
#include "platform/StopToken.h"
#include "platform/WindowPort.h"

namespace corvanta {

class GuiWindowPort final : public WindowPort {
public:
    // The bridge is kept by reference and must outlive the port. The token is fixed here, so
    // another run needs another port; MainWindow passes a default StopToken() where the call
    // belongs to no worker run.
    GuiWindowPort(WindowBridge& bridge, StopToken token) : bridge_(bridge), token_(std::move(token)) {}

    std::string Text(std::string_view control) override;
    int CurrentIndex(std::string_view comboBox) override;
    bool IsChecked(std::string_view checkBox) override;
    void ReadTexts(std::span<const std::string_view> controls, std::span<std::string> texts) override;

    int RowCount(std::string_view list) override;
    std::string Cell(std::string_view list, int row, int column) override;
    void AppendRow(std::string_view list, std::vector<std::string> cells, bool numbered = true) override;
    void SetCell(std::string_view list, int row, int column, std::string text) override;
    void ClearRows(std::string_view list) override;
    std::vector<int> SelectedRows(std::string_view list) override;

    void SetCaption(std::string_view button, std::string text) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    void SetProgressMaximum(std::string_view progressBar, int maximum) override;
    void SetProgress(std::string_view progressBar, int position) override;

    bool AskYesNo(std::string_view question) override;
    void Notify(std::string_view message) override;
    void NotifyOffering(std::string_view message, std::string_view button) override;
    void ShowStatus(std::string_view text) override;

    std::string ClipboardText() override;
    void SetClipboardText(std::string text) override;

private:
    WindowBridge& bridge_;
    StopToken token_;
};

}  // namespace corvanta
