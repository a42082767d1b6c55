#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"
#include "toolkit/KeyRoute.h"
#include "toolkit/Peer.h"

#include <optional>

namespace horavell {

class Button;

enum class FormPosition {
    Designed,     // at its designed Left and Top on the screen
    ScreenCenter, // centred on the screen each time it is shown
};

// A top-level window with a dialog border (fixed size, system menu and close box, no minimise
// or maximise box), owned by the application window. Its Left and Top are its screen position
// and its Width and Height its client size (ClientWidth, ClientHeight); the backend adds the
// frame. A form's default colour is BtnFace and its default font that of Font{}.
class Form : public Control {
public:
    explicit Form(Component* owner);
    ~Form() override;

    ControlKind controlKind() const override { return ControlKind::Form; }

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void setClientWidth(int width) { setWidth(width); }
    void setClientHeight(int height) { setHeight(height); }

    FormPosition Position() const { return m_position; }
    void setPosition(FormPosition position);

    // The hint switch that every control of the form follows; off on a new form.
    bool ShowHint() const { return m_showHint; }
    void setShowHint(bool showHint);

    int ModalResult() const { return m_modalResult; }
    void setModalResult(int modalResult) { m_modalResult = modalResult; }
    // Between ShowModal's start and its return.
    bool Modal() const { return m_modal; }

    // The control with the focus, or that gets it when the form is shown; nullptr for none.
    Control* ActiveControl() const { return m_activeControl; }
    void setActiveControl(Control* control);

    // The buttons that Enter and Esc click: the first placed button marked Default or Cancel.
    Button* defaultButton() const;
    Button* cancelButton() const;

    // Makes the form visible: the first time its peers are made; OnShow runs (inside the
    // application's dispatch, so an error in it is reported and the form shows all the same)
    // each time the form goes from hidden to shown, just before the window appears; the focus
    // goes to ActiveControl or else the first control in tab order.
    void Show();
    void Hide();
    void setVisible(bool visible) override;

    // Shows the form with the application's other forms disabled and dispatches events until
    // ModalResult is set (by a button, by Close or by the application ending); the close is then
    // asked of OnCloseQuery and announced to OnClose, either of which may keep the form open
    // (ModalResult back to mrNone). Hides the form, enables the other forms again and returns
    // the result. When the application terminates or halts meanwhile, the result is mrCancel.
    int ShowModal();

    // Asks to close the form. A modal form gets ModalResult mrCancel when it has none, and its
    // loop does the rest. Otherwise OnCloseQuery may refuse; OnClose runs with the action Hide
    // and may change it; an error from OnClose leaves Close with the form as it was. An accepted
    // close of the main form tells the application to Terminate; of another form, hides it or,
    // with the action Free, releases it.
    void Close();

    // Destroys the form once the event being handled is finished (a call posted to the
    // backend's queue, skipped when the form is gone by then).
    void Release();

    NotifyEvent OnCreate;
    NotifyEvent OnShow;
    NotifyEvent OnHide;
    CloseQueryEvent OnCloseQuery;
    CloseEvent OnClose;

    // Runs OnCreate inside the application's dispatch; createForm calls it once the whole form
    // (the derived class included) is built.
    void doCreate();

    // The keyboard road: a backend hands every key pressed in the form's window here, before
    // any native window sees it, and does what the answer says. `key` is the key (none for a key
    // that does nothing in a window) and `typed` the character it types (0 for none: see
    // Edit). First the form's own keys (KeyDown, dispatched); a key used there types nothing.
    // Then, unless the key closed or hid the form, the character (routeChar).
    KeyRoute routeKey(std::optional<Key> key, ShiftState shift, char typed);
    // The two halves, for a system that reports the key and its character apart (Win32's
    // WM_KEYDOWN and WM_CHAR): KeyDown dispatched, true when the key must go no further; and
    // the character: to the focused edit field's OnKeyPress, whose answer says whether the field
    // types it as it came, carries out another character's command or drops it; elsewhere to
    // KeyChar. An event that failed drops its key; a form no longer shown takes no character.
    bool routeKeyDown(Key key, ShiftState shift);
    KeyRoute routeChar(char typed);
    // The user moved the focus (with the mouse) to this control of the form.
    void focusChanged(Control* control);

    // The controls Tab runs through, in order: the focusable tab stops of each parent by
    // TabOrder, a parent's own controls at the parent's place.
    std::vector<Control*> tabOrderList() const;

private:
    friend class Control;
    friend class ApplicationWindow;

    // Brings the window to the display that the form's visibility and the application window
    // give it.
    void placeWindow();

    // A key pressed in the form: the focused control's own keys, then Tab and Shift+Tab, Enter,
    // Esc, Alt+letter mnemonics and Alt+F4. True when the form used the key.
    bool KeyDown(Key key, ShiftState shift);
    // A character typed while the focus is not in an edit field: a plain letter clicks the
    // control whose mnemonic it is. True when it did.
    bool KeyChar(char ch);

    void selectNext(bool forward);
    bool clickMnemonic(char letter);
    Control* focusedControl() const;
    bool closeQuery();
    void closeModal();
    void controlGone(Control* control);

    FormPosition m_position = FormPosition::Designed;
    bool m_showHint = false;
    int m_modalResult = mrNone;
    bool m_modal = false;
    bool m_peersMade = false;
    FormDisplay m_display = FormDisplay::Hidden;
    Control* m_activeControl = nullptr;
};

// Creates a form and runs its OnCreate: `createForm<TAboutForm>(owner)`.
template <class F, class... Args>
F* createForm(Component* owner, Args&&... args) {
    F* form = new F(owner, std::forward<Args>(args)...);
    form->doCreate();
    return form;
}

} // namespace horavell
