#include "app/ControlSizing.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>

namespace corvanta {

int CaptionWidth(const QAbstractButton& button) {
    const QStyle* style = button.style();
    const int margins = 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                        2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return button.fontMetrics().horizontalAdvance(button.text()) + margins;
}

void FitButtonsToCaptions(QWidget& root) {
    for (QPushButton* button : root.findChildren<QPushButton*>()) {
        const int need = CaptionWidth(*button);
        if (button->maximumWidth() < need) button->setMaximumWidth(need);
        if (button->minimumWidth() < need) button->setMinimumWidth(need);
    }
}

namespace {
void FitSections(QHeaderView& header, int first, int last) {
    for (int section = first; section <= last; ++section) {
        const int need = header.sectionSizeHint(section);
        if (header.sectionSize(section) < need) header.resizeSection(section, need);
    }
}
}  // namespace

void KeepCaptionsVisible(QHeaderView& header) {
    if (header.model() == nullptr) return;
    FitSections(header, 0, header.count() - 1);
    QObject::connect(header.model(), &QAbstractItemModel::headerDataChanged, &header,
                     [&header](Qt::Orientation orientation, int first, int last) {
                         if (orientation == header.orientation()) FitSections(header, first, last);
                     });
}

}  // namespace corvanta
