#pragma once

#include "toolkit/win32/Win32Peer.h"

namespace horavell {

class Label;

// A label: the system's STATIC, aligned and wrapped as the component says, sized to its text
// when it sizes itself, and filling its box. Being a window with the
// text as its own, it is read by screen readers as any static text is.
class Win32LabelPeer final : public Win32Peer {
public:
    Win32LabelPeer(Win32Backend& backend, Label& label, HWND parent);

    void setBounds(const Rect& bounds) override;
    void setText(const std::string& text) override;
    void setFont(const Font& font) override;
    void refresh() override;

private:
    DWORD alignmentStyle() const;
    void fitToText();

    Label& m_label;
};

} // namespace horavell
