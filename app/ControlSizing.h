#pragma once
// Room for captions in the UI font as it is on this machine: the layout's pixel sizes were drawn
// for one font, and a larger or wider one would cut captions off.
class QAbstractButton;
class QHeaderView;
class QTreeView;
class QWidget;

namespace corvanta {

class ListModel;

// The widest a column grows to show its cells; a longer text stays cut.
inline constexpr int kWidestCellColumn = 320;

// The width a button needs to show its caption whole: the text in the button's font plus the
// style's margins and frame.
int CaptionWidth(const QAbstractButton& button);

// Widens every push button under `root` whose caption does not fit; never narrows one.
void FitButtonsToCaptions(QWidget& root);

// Widens each section of `header` whose title (with its sort marker) does not fit, now and
// whenever a title changes; never narrows one.
void KeepCaptionsVisible(QHeaderView& header);

// Widens each column of `view` to show its widest cell, up to kWidestCellColumn pixels, as
// rows arrive or cells change; never narrows one. The rows are looked at a bounded number per
// turn of the event loop, so a flood of rows keeps the window answering.
void KeepCellsVisible(QTreeView& view, const ListModel& model);

}  // namespace corvanta
