#pragma once

#include "toolkit/Component.h"
#include "toolkit/Graphics.h"
#include "toolkit/Input.h"

#include <memory>
#include <string>
#include <vector>

namespace horavell {

class ControlPeer;
class Form;

// What a backend needs to know to choose the native widget of a control.
enum class ControlKind {
    Form,
    Label,
    Button,
    BitBtn,
    Panel,
    Bevel,
    GroupBox,
    Image,
    ScrollBar,
    Edit,
    RadioButton,
    CheckBox,
    ListBox,
};

// A visible part of a window. Properties are read with `X()` and set with `setX(...)`; setting
// keeps the state here and mirrors it to the peer, once the control has one. Peers are created
// when the form is first shown, and at once for a control given a parent after that.
//
// Inside a class derived from Control, the names Font and Color are the getters; the types are
// then spelled horavell::Font and horavell::Color.
class Control : public Component {
public:
    explicit Control(Component* owner);
    ~Control() override;

    virtual ControlKind controlKind() const = 0;

    // The control this one lies in; nullptr for a form and for a control not placed yet.
    Control* Parent() const { return m_parent; }
    void setParent(Control* parent);
    // The controls lying in this one, in the order they were placed (later ones drawn on top).
    const std::vector<Control*>& Controls() const { return m_controls; }
    // The form this control lies on, the form itself for a form; nullptr when not placed.
    Form* parentForm() const;

    int Left() const { return m_bounds.left; }
    int Top() const { return m_bounds.top; }
    int Width() const { return m_bounds.width; }
    int Height() const { return m_bounds.height; }
    const Rect& BoundsRect() const { return m_bounds; }
    void setLeft(int left);
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);
    void setBounds(int left, int top, int width, int height);

    bool Visible() const { return m_visible; }
    // For a form this is Show or Hide.
    virtual void setVisible(bool visible);
    // Visible, and so are all its parents.
    bool Showing() const;
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    const std::string& Caption() const { return m_caption; }
    void setCaption(const std::string& caption);

    // What assistive technology (a screen reader) names the control by; empty: its caption as it
    // reads, without the "&" marks. Fields, lists, groups and pictures, which show no caption of
    // their own, take it from the label or group that explains them.
    const std::string& AccessibleName() const { return m_accessibleName; }
    void setAccessibleName(const std::string& name);
    // When not empty, assistive technology reads the control and everything in it as this one
    // text, in place of its parts (a box of loose labels read in their order).
    const std::string& AccessibleText() const { return m_accessibleText; }
    void setAccessibleText(const std::string& text);

    const std::string& Hint() const { return m_hint; }
    void setHint(const std::string& hint);
    // The hint as the user sees it: the text while the form's hints are on, else empty.
    std::string shownHint() const;

    // Until set, a control takes its parent's font and colour (ParentFont, ParentColor).
    const horavell::Font& Font() const;
    void setFont(const horavell::Font& font);
    bool ParentFont() const { return m_parentFont; }
    void setParentFont(bool parentFont);
    horavell::Color Color() const;
    void setColor(horavell::Color color);
    bool ParentColor() const { return m_parentColor; }
    void setParentColor(bool parentColor);

    // Tab order counts within the parent; a new control comes after its siblings.
    int TabOrder() const { return m_tabOrder; }
    void setTabOrder(int tabOrder) { m_tabOrder = tabOrder; }
    bool TabStop() const { return m_tabStop; }
    void setTabStop(bool tabStop) { m_tabStop = tabStop; }

    // A control of a kind that takes the focus, showing and enabled with all its parents.
    bool CanFocus() const;
    // Enabled, and so are all its parents.
    bool enabledInParents() const;
    // Showing and enabledInParents: the user can reach it with the mouse or a key.
    bool usable() const { return Showing() && enabledInParents(); }
    bool Focused() const;
    // Gives the control the focus: its form's ActiveControl.
    void SetFocus();

    ControlPeer* peer() const { return m_peer.get(); }

    // Keys the control handles itself while it has the focus (before the form's own, KeyDown);
    // true when it used the key.
    virtual bool ownKey(Key key, ShiftState shift);
    // The letter that the caption's "&" marks (toolkit/Mnemonic.h), upper case; 0 for none.
    char mnemonic() const;
    // What the control does when its mnemonic is pressed; false when it does nothing.
    virtual bool mnemonicClick() { return false; }

protected:
    // The control is of a kind that can hold the focus.
    virtual bool acceptsFocus() const { return false; }

    // Creates this control's peer and then those of the controls in it; a form's peers are made
    // when it is first shown.
    void createPeers();
    // Releases the peers of this control and of the controls in it, innermost first.
    void releasePeers();

    // Mirrors a changed state to the peer, when there is one.
    template <class Change>
    void toPeer(Change change) {
        if (m_peer)
            change(*m_peer);
    }
    // The font, colour or hint switch of this control changed: pass it on to the controls that
    // follow it.
    void parentLookChanged();

private:
    friend class Form;

    bool m_isForm = false; // known without a virtual call, also while being destroyed
    Control* m_parent = nullptr;
    std::vector<Control*> m_controls;
    Rect m_bounds;
    bool m_visible = true;
    bool m_enabled = true;
    std::string m_caption;
    std::string m_accessibleName;
    std::string m_accessibleText;
    std::string m_hint;
    horavell::Font m_font;
    bool m_parentFont = true;
    horavell::Color m_color = horavell::Color::BtnFace;
    bool m_parentColor = true;
    int m_tabOrder = 0;
    bool m_tabStop = false;
    std::unique_ptr<ControlPeer> m_peer;
};

} // namespace horavell
