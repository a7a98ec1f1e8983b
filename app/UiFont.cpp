/*
 * Copies the current application font and replaces only its families, so size and weight carry
 * over; outside Windows it does nothing.
 */
#include "app/UiFont.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace corvanta {

void UseChineseUiFont([[maybe_unused]] QApplication& application) {
#ifdef _WIN32
    QFont font = QApplication::font();
    font.setFamilies(
        {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    QApplication::setFont(font);
#endif
}

}  // namespace corvanta
