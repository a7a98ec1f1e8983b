#pragma once
// The program's UI font where the system's own does not cover Chinese well.

class QApplication;

namespace corvanta {

// On Windows: Microsoft YaHei UI (Windows' Chinese UI face), then Microsoft YaHei and SimSun for
// systems without it, at the system font's size; Latin text stays in the same face, so a caption
// mixing both looks like one. Elsewhere the desktop's font (fontconfig chooses the CJK face).
void UseChineseUiFont(QApplication& application);

}  // namespace corvanta
