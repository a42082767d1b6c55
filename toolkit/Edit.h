#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"

#include <string>

namespace horavell {

// A single-line edit field. Every character the user types passes OnKeyPress first, control
// characters included (Backspace arrives as 0x08, Ctrl+V as 0x16); keys that type no character
// (arrows, Home, ...) do not.
class Edit : public Control {
public:
    explicit Edit(Component* owner);

    ControlKind controlKind() const override { return ControlKind::Edit; }

    const std::string& Text() const { return m_text; }
    void setText(const std::string& text);

    // Whether a click that puts the focus in the field selects its whole text, as Tab does, so
    // that typing replaces it; a click into the field that has the focus already places the
    // caret as usual. Off by default: the click places the caret.
    bool SelectAllOnClick() const { return m_selectAllOnClick; }
    void setSelectAllOnClick(bool selectAll) { m_selectAllOnClick = selectAll; }

    KeyPressEvent OnKeyPress;
    NotifyEvent OnChange;

    // Input reported by a backend. A typed character: runs OnKeyPress and returns whether the
    // character is still wanted (key is then what the field should take).
    bool KeyPress(char& key);
    // The native field's text after the user edited it; runs OnChange when it differs.
    void textEdited(const std::string& text);

protected:
    bool acceptsFocus() const override { return true; }

private:
    std::string m_text;
    bool m_selectAllOnClick = false;
};

} // namespace horavell
