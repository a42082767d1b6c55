#pragma once

#include <QProxyStyle>

namespace horavell {

// The look the windows were designed in: Qt's "Windows" style (bevelled buttons and a classic
// scroll bar with a square thumb), whose metrics fit the design's pixel layout; the colours stay
// the desktop's palette. It also carries the hints' delay before the first hint.
class HoravellStyle : public QProxyStyle {
public:
    HoravellStyle();

    void setHintPause(int pauseMs) { m_hintPauseMs = pauseMs; }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;

private:
    int m_hintPauseMs = 500;
};

} // namespace horavell
