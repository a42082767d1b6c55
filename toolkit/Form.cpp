#include "toolkit/Form.h"

#include "toolkit/Application.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Peer.h"
#include "toolkit/ToolkitErrors.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace horavell {

namespace {

// The control as a push or glyph button; nullptr for any other kind.
Button* asButton(Control* control) {
    const ControlKind kind = control ? control->controlKind() : ControlKind::Form;
    return kind == ControlKind::Button || kind == ControlKind::BitBtn
               ? static_cast<Button*>(control)
               : nullptr;
}

Button* findButton(const Control& parent, bool (Button::*marked)() const) {
    for (Control* control : parent.Controls()) {
        if (Button* button = asButton(control); button && (button->*marked)())
            return button;
        if (Button* found = findButton(*control, marked))
            return found;
    }
    return nullptr;
}

// Clicks the button that Enter or Escape stands for; false when there is none the user could
// click, so that the key goes on to the window.
bool clickIfUsable(Button* button) {
    if (!button || !button->usable())
        return false;
    button->Click();
    return true;
}

} // namespace

Form::Form(Component* owner) : Control(owner) {
    m_isForm = true;
    m_visible = false;
    application().formCreated(this);
}

Form::~Form() {
    // The controls reach their form while they go.
    destroyComponents();
    application().formGone(this);
}

void Form::setPosition(FormPosition position) {
    m_position = position;
    if (peer())
        static_cast<FormPeer*>(peer())->setPosition(position);
}

void Form::placeWindow() {
    const FormDisplay display = application().m_window.display(*this);
    if (display == m_display)
        return;
    m_display = display;
    toPeer([display](ControlPeer& peer) { static_cast<FormPeer&>(peer).setDisplay(display); });
}

void Form::setShowHint(bool showHint) {
    m_showHint = showHint;
    parentLookChanged();
}

void Form::setActiveControl(Control* control) {
    if (control && Visible() && !control->CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    m_activeControl = control;
    if (control && Visible())
        control->toPeer([](ControlPeer& peer) { peer.setFocus(); });
}

Button* Form::defaultButton() const {
    return findButton(*this, &Button::Default);
}
Button* Form::cancelButton() const {
    return findButton(*this, &Button::Cancel);
}

void Form::setVisible(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

void Form::Show() {
    if (Visible())
        return;
    if (!m_peersMade) {
        createPeers();
        m_peersMade = true;
    }
    m_visible = true;
    application().dispatch([this] {
        if (OnShow)
            OnShow(*this);
    });
    placeWindow();
    Control* focus = focusedControl();
    if (!focus) {
        const std::vector<Control*> order = tabOrderList();
        focus = order.empty() ? nullptr : order.front();
    }
    setActiveControl(focus);
}

void Form::Hide() {
    if (!Visible())
        return;
    m_visible = false;
    application().m_window.release(*this);
    placeWindow();
    if (OnHide)
        OnHide(*this);
}

int Form::ShowModal() {
    if (Visible() || m_modal)
        throw EInvalidOperation("Cannot make a visible window modal");
    Application& app = application();

    // The other forms are disabled for as long as this one is modal; any of them may be
    // released meanwhile.
    std::vector<std::pair<Form*, std::weak_ptr<void>>> disabled;
    for (Form* form : app.forms())
        if (form != this && form->Enabled()) {
            form->setEnabled(false);
            disabled.emplace_back(form, form->lifetime());
        }
    struct Restore {
        Form& form;
        decltype(disabled)& others;
        ~Restore() {
            form.m_modal = false;
            form.Hide();
            for (auto& [other, alive] : others)
                if (!alive.expired())
                    other->setEnabled(true);
        }
    } restore{*this, disabled};

    m_modal = true;
    m_modalResult = mrNone;
    Show();
    for (;;) {
        app.backend().processEventsUntil(
            [&] { return m_modalResult != mrNone || app.Terminated(); });
        if (app.Terminated()) {
            m_modalResult = mrCancel;
            break;
        }
        app.dispatch([this] { closeModal(); });
        if (m_modalResult != mrNone)
            break;
    }
    return m_modalResult;
}

bool Form::closeQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(*this, canClose);
    return canClose;
}

void Form::closeModal() {
    CloseAction action = CloseAction::None;
    try {
        if (closeQuery()) {
            action = CloseAction::Hide;
            if (OnClose)
                OnClose(*this, action);
        }
    } catch (...) {
        m_modalResult = mrNone;
        throw;
    }
    if (action == CloseAction::None)
        m_modalResult = mrNone;
    else if (action == CloseAction::Free)
        Release();
}

void Form::Close() {
    if (m_modal) {
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        return;
    }
    if (!closeQuery())
        return;
    CloseAction action = CloseAction::Hide;
    if (OnClose)
        OnClose(*this, action);
    if (action == CloseAction::None)
        return;
    Application& app = application();
    if (app.MainForm() == this)
        app.Terminate();
    else if (action == CloseAction::Hide)
        Hide();
    else
        Release();
}

void Form::Release() {
    std::weak_ptr<void> alive = lifetime();
    application().backend().post([this, alive] {
        if (!alive.expired())
            delete this;
    });
}

void Form::doCreate() {
    application().dispatch([this] {
        if (OnCreate)
            OnCreate(*this);
    });
}

Control* Form::focusedControl() const {
    return m_activeControl && m_activeControl->CanFocus() ? m_activeControl : nullptr;
}

KeyRoute Form::routeKey(std::optional<Key> key, ShiftState shift, char typed) {
    // A key may close the form and so destroy it (Release runs later, but a handler may delete
    // the form outright).
    const std::weak_ptr<void> alive = lifetime();
    if (key && routeKeyDown(*key, shift))
        return {KeyRoute::Action::Drop};
    if (alive.expired())
        return {KeyRoute::Action::Drop};
    if (!typed)
        return {KeyRoute::Action::Native};
    return routeChar(typed);
}

bool Form::routeKeyDown(Key key, ShiftState shift) {
    bool used = true;
    application().dispatch([&] { used = KeyDown(key, shift); });
    return used;
}

KeyRoute Form::routeChar(char typed) {
    // The key closed the form or opened and closed a dialog meanwhile.
    if (!Visible())
        return {KeyRoute::Action::Drop};
    Control* focus = focusedControl();
    if (!focus || focus->controlKind() != ControlKind::Edit) {
        bool used = true;
        application().dispatch([&] { used = KeyChar(typed); });
        return {used ? KeyRoute::Action::Drop : KeyRoute::Action::Native};
    }
    auto& field = static_cast<Edit&>(*focus);
    char ch = typed;
    bool wanted = false;
    // The field's filter may delete the form, and the field with it.
    const std::weak_ptr<void> alive = lifetime();
    application().dispatch([&] { wanted = field.KeyPress(ch); });
    if (!wanted || alive.expired())
        return {KeyRoute::Action::Drop};
    if (ch == typed)
        return {KeyRoute::Action::Native};
    return {KeyRoute::Action::Edit, &field, editCommand(ch), ch};
}

bool Form::KeyDown(Key key, ShiftState shift) {
    Control* focus = focusedControl();
    if (focus && focus->ownKey(key, shift))
        return true;
    const bool alt = (shift & ssAlt) != 0;
    const bool ctrl = (shift & ssCtrl) != 0;
    switch (key) {
    case Key::Tab:
        if (alt || ctrl)
            return false;
        selectNext((shift & ssShift) == 0);
        return true;
    case Key::Enter: {
        // A focused button is the one Enter clicks; elsewhere it is the default button.
        Button* focusedButton = asButton(focus);
        return clickIfUsable(focusedButton ? focusedButton : defaultButton());
    }
    case Key::Escape:
        return clickIfUsable(cancelButton());
    case Key::F4:
        if (!alt)
            return false;
        Close();
        return true;
    default:
        if (!alt)
            return false;
        const int code = static_cast<int>(key);
        if (!std::isalnum(code))
            return false;
        return clickMnemonic(static_cast<char>(code));
    }
}

bool Form::KeyChar(char ch) {
    Control* focus = focusedControl();
    if (focus && focus->controlKind() == ControlKind::Edit)
        return false;
    if (!std::isalnum(static_cast<unsigned char>(ch)))
        return false;
    return clickMnemonic(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
}

bool Form::clickMnemonic(char letter) {
    struct Search {
        char letter;
        bool operator()(const Control& parent) const {
            for (Control* control : parent.Controls()) {
                if (control->mnemonic() == letter && control->usable() && control->mnemonicClick())
                    return true;
                if ((*this)(*control))
                    return true;
            }
            return false;
        }
    };
    return Search{letter}(*this);
}

void Form::focusChanged(Control* control) {
    if (control && control->parentForm() == this && control->CanFocus())
        setActiveControl(control);
}

std::vector<Control*> Form::tabOrderList() const {
    struct Collect {
        std::vector<Control*>& order;
        void operator()(const Control& parent) const {
            std::vector<Control*> children = parent.Controls();
            std::stable_sort(children.begin(), children.end(),
                             [](Control* a, Control* b) { return a->TabOrder() < b->TabOrder(); });
            for (Control* child : children) {
                if (child->TabStop() && child->CanFocus())
                    order.push_back(child);
                (*this)(*child);
            }
        }
    };
    std::vector<Control*> order;
    Collect{order}(*this);
    return order;
}

void Form::selectNext(bool forward) {
    const std::vector<Control*> order = tabOrderList();
    if (order.empty())
        return;
    const auto current = std::find(order.begin(), order.end(), focusedControl());
    const std::size_t count = order.size();
    std::size_t next = 0;
    if (current == order.end())
        next = forward ? 0 : count - 1;
    else {
        const auto at = static_cast<std::size_t>(current - order.begin());
        next = forward ? (at + 1) % count : (at + count - 1) % count;
    }
    setActiveControl(order[next]);
}

void Form::controlGone(Control* control) {
    if (m_activeControl == control)
        m_activeControl = nullptr;
}

} // namespace horavell
