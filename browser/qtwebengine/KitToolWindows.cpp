// Where the kit's tool windows (the downloads, the task manager) open.
#include "browser/qtwebengine/KitInternals.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace corvanta {

void PlaceBeside(QWidget& tool, const QWidget* anchor) {
    const QWidget* owner = anchor ? anchor->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    // A window never shown has no frame yet: take the frame of `anchor`'s window as its own.
    QSize size = tool.frameGeometry().size();
    if (owner) size = size.expandedTo(tool.size() + owner->frameGeometry().size() - owner->geometry().size());
    size = size.boundedTo(room.size());
    QPoint at = room.center() - QPoint(size.width() / 2, size.height() / 2);
    if (owner) {
        const QRect frame = owner->frameGeometry();
        at = QPoint(frame.right() + 1, frame.top());
        if (at.x() + size.width() > room.right() + 1) at.setX(frame.left() - size.width());
        if (at.x() < room.left()) at.setX(frame.right() + 1 - size.width());
    }
    at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - size.width()));
    at.setY(std::clamp(at.y(), room.top(), room.bottom() + 1 - size.height()));
    tool.move(at);
}

}  // namespace corvanta
