#include "toolkit/qt/QtStyle.h"

#include <QStyleFactory>

namespace horavell {

namespace {

QStyle* classicStyle() {
    for (const char* name : {"Windows", "Fusion"})
        if (QStyle* style = QStyleFactory::create(name))
            return style;
    return nullptr;
}

} // namespace

HoravellStyle::HoravellStyle() : QProxyStyle(classicStyle()) {}

int HoravellStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return m_hintPauseMs;
    case SH_UnderlineShortcut:
        return 1; // the letters after "&" are always underlined, as on the classic desktop
    case SH_ScrollBar_MiddleClickAbsolutePosition:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int HoravellStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
    // A Windows scroll bar's thumb is a square of the system's scroll bar width (16 pixels),
    // not a share of the range.
    if (metric == PM_ScrollBarSliderMin)
        return 16;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace horavell
