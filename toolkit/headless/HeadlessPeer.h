#pragma once

#include "toolkit/Peer.h"
#include "toolkit/headless/HeadlessBackend.h"

#include <optional>
#include <string>

namespace horavell {

// The "native window" of the headless backend: it records what it was last told to show.
class HeadlessPeer final : public FormPeer {
public:
    HeadlessPeer(HeadlessBackend& backend, Control& control);
    ~HeadlessPeer() override;

    void setBounds(const Rect& bounds) override { state.bounds = bounds; }
    void setVisible(bool visible) override { state.visible = visible; }
    void setEnabled(bool enabled) override { state.enabled = enabled; }
    void setText(const std::string& text) override {
        state.text = text;
        undoText.reset();
    }
    void setFont(const Font& font) override { state.font = font; }
    void setColor(Color color) override { state.color = color; }
    void setHint(const std::string& hint) override { state.hint = hint; }
    void setFocus() override;
    void setChecked(bool checked) override { state.checked = checked; }
    void setScrollRange(int min, int max, int largeChange) override;
    void setScrollPosition(int position) override { state.position = position; }
    void setDefault(bool isDefault) override { state.isDefault = isDefault; }
    void refresh() override { ++state.refreshes; }
    void setPosition(FormPosition position) override { state.formPosition = position; }
    void setDisplay(FormDisplay display) override;

    HeadlessBackend& backend;
    Control& control;
    HeadlessBackend::Rendered state;
    // An edit field's text before the user's last change, for Undo; none after the program set
    // the text.
    std::optional<std::string> undoText;
};

} // namespace horavell
