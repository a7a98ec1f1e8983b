#pragma once
// Room for captions in the UI font as it is on this machine: the layout's pixel sizes were drawn
// for one font, and a larger or wider one would cut captions off.
class QAbstractButton;
class QHeaderView;
class QWidget;

namespace corvanta {

// The width a button needs to show its caption whole: the text in the button's font plus the
// style's margins and frame.
int CaptionWidth(const QAbstractButton& button);

// Widens every push button under `root` whose caption does not fit; never narrows one.
void FitButtonsToCaptions(QWidget& root);

// Widens each section of `header` whose title (with its sort marker) does not fit, now and
// whenever a title changes; never narrows one.
void KeepCaptionsVisible(QHeaderView& header);

}  // namespace corvanta
