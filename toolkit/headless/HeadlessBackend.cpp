/*
 * Plays the part of a window system by turning user actions into closures on a queue and running
 * them one at a time. The action methods merely append a step; controls, forms and open waits are
 * looked up when runNext runs it, so a step that does not fit fails then. processEventsUntil
 * drives the program's loop and, through waitFor, message boxes and popup menus, whose Wait
 * records stack up in m_waits. Clicks, timer ticks and posted calls reach the program through
 * deliver. Time is simulated: m_now moves in advanceBy and nowhere else.
 */
#include "toolkit/headless/HeadlessBackend.h"

#include "core/Errors.h"
#include "toolkit/Application.h"
#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Edit.h"
#include "toolkit/Menu.h"
#include "toolkit/RadioButton.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/headless/HeadlessPeer.h"

#include <iostream>

namespace horavell {

namespace {

// The character a key types, as the system's keyboard translation gives it; 0 for none.
char typedChar(Key key, ShiftState shift) {
    // Alt wins over everything below: with it even Enter or a letter types nothing.
    if (shift & ssAlt)
        return 0;
    switch (key) {
    case Key::Backspace:
    case Key::Tab:
    case Key::Enter:
    case Key::Escape:
    case Key::Space:
        // The values of these keys double as their character codes, so the cast is the whole
        // translation.
        return static_cast<char>(key);
    default:
        break;
    }
    const int code = static_cast<int>(key);
    if (code >= 'A' && code <= 'Z') {
        // Ctrl is tested before Shift and gives a control code: Ctrl+V is 'V' - 'A' + 1 = 22, or
        // 0x16, the code that pastes.
        if (shift & ssCtrl)
            return static_cast<char>(code - 'A' + 1);
        // Key values are the capital letters, so a letter without Shift has to be shifted down to
        // lower case.
        return static_cast<char>((shift & ssShift) ? code : code - 'A' + 'a');
    }
    if (code >= '0' && code <= '9' && !(shift & ssCtrl))
        return static_cast<char>(code);
    return 0;
}

} // namespace

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

// ---- the script ----

void HeadlessBackend::script(std::string what, std::function<void()> run) {
    m_script.push_back({std::move(what), std::move(run)});
}

void HeadlessBackend::advance(std::uint32_t ms) {
    script("advance " + std::to_string(ms) + " ms", [this, ms] { advanceBy(ms); });
}

void HeadlessBackend::click(const std::string& name) {
    script("click " + name, [this, name] {
        Control& control = findControl(name, "click " + name);
        // Focus change and click are one event, with the focus moved first, so the click handler
        // already finds the control focused.
        deliver([&] {
            if (control.CanFocus()) {
                const auto peer = m_peers.find(&control);
                // Read before focusChanged, which may alter the flag. Only a click that brings the
                // focus can select an edit field's text; a click in a field that already had it
                // clears the selection.
                const bool hadFocus = peer != m_peers.end() && peer->second->state.focused;
                control.parentForm()->focusChanged(&control);
                if (peer != m_peers.end())
                    peer->second->state.selectedAll =
                        !hadFocus && control.controlKind() == ControlKind::Edit &&
                        static_cast<Edit&>(control).SelectAllOnClick();
            }
            switch (control.controlKind()) {
            case ControlKind::Button:
            case ControlKind::BitBtn:
                static_cast<Button&>(control).Click();
                break;
            case ControlKind::RadioButton:
                static_cast<RadioButton&>(control).Click();
                break;
            case ControlKind::CheckBox:
                static_cast<CheckBox&>(control).Click();
                break;
            // Other kinds, such as edit fields and scroll bars, take no more from a click than the
            // focus.
            default:
                break;
            }
        });
    });
}

void HeadlessBackend::pressKey(Key key, ShiftState shift) {
    script("press key " + std::to_string(static_cast<int>(key)), [this, key, shift] {
        Form& form = inputForm("press a key");
        const char typed = typedChar(key, shift);
        follow(form, form.routeKey(key, shift, typed), typed);
    });
}

void HeadlessBackend::typeText(const std::string& text) {
    // One step for each character, so whatever the program posts while handling one runs before
    // the next is typed.
    for (const char ch : text)
        script(std::string("type '") + ch + "'", [this, ch] {
            Form& form = inputForm("type");
            follow(form, form.routeChar(ch), ch);
        });
}

// Carries out what the form's routing left to be done. Drop means nothing remains, Native hands
// the character to the focused edit field, and Edit names both the field and the command itself.
void HeadlessBackend::follow(Form& form, const KeyRoute& route, char typed) {
    switch (route.action) {
    case KeyRoute::Action::Drop:
        return;
    case KeyRoute::Action::Native: {
        // Only an edit field of this backend does anything with a key of its own.
        Control* focus = form.ActiveControl();
        // typed is 0 for keys without a character, such as arrows, and those leave the field as it
        // is.
        if (typed && focus && focus->controlKind() == ControlKind::Edit && focus->CanFocus())
            edit(static_cast<Edit&>(*focus), editCommand(typed), typed);
        return;
    }
    case KeyRoute::Action::Edit:
        edit(*route.field, route.command, route.ch);
        return;
    }
}

// Works out the whole new text from the old one, then stores the undo text and the peer's state,
// and tells the field last. Commands that change nothing return early and so leave the selection
// and the undo text alone.
void HeadlessBackend::edit(Edit& field, EditCommand command, char ch) {
    auto found = m_peers.find(&field);
    if (found == m_peers.end())
        return;
    HeadlessPeer& peer = *found->second;
    const bool selected = peer.state.selectedAll;
    const std::string before = field.Text();
    // Starting from an empty string is what makes a selection be replaced: with "abc", inserting
    // 'x' gives "x" when selected and "abcx" when not. Backspace and Cut on a selection need no
    // more than this.
    std::string text = selected ? std::string() : before;
    switch (command) {
    case EditCommand::None:
        return;
    case EditCommand::Insert:
        text += ch;
        break;
    case EditCommand::Backspace:
        // pop_back on an empty string is undefined, hence the test; a selected text is already
        // gone at this point.
        if (!selected && !text.empty())
            text.pop_back();
        break;
    case EditCommand::Paste:
        text += clipboard;
        break;
    case EditCommand::Copy:
        if (selected)
            clipboard = before;
        return;
    case EditCommand::Cut:
        if (!selected)
            return;
        clipboard = before;
        break;
    case EditCommand::Undo:
        if (!peer.undoText)
            return;
        text = *peer.undoText;
        break;
    }
    peer.state.selectedAll = false;
    // The old text is saved for Undo commands too, so a second Undo reverses the first: "ab"
    // edited to "abc" goes back to "ab", then to "abc" again.
    peer.undoText = before;
    // Set before textEdited, so that code run from there already finds the new text in rendered().
    peer.state.text = text;
    field.textEdited(text);
}

void HeadlessBackend::scroll(const std::string& name, ScrollCode code, int thumbPosition) {
    script("scroll " + name, [this, name, code, thumbPosition] {
        Control& control = findControl(name, "scroll " + name);
        // The kind check is what makes the static_cast below valid.
        if (control.controlKind() != ControlKind::ScrollBar)
            fail("scroll " + name + ": not a scroll bar");
        deliver([&] { static_cast<ScrollBar&>(control).Scroll(code, thumbPosition); });
    });
}

// Positions {3, 7} queue four steps: ThumbTrack 3, ThumbTrack 7, ThumbPosition 7 and EndScroll. An
// empty list queues none, as there is no last position to let go at.
void HeadlessBackend::dragThumb(const std::string& name, const std::vector<int>& positions) {
    if (positions.empty())
        return;
    for (const int position : positions)
        scroll(name, ScrollCode::ThumbTrack, position);
    scroll(name, ScrollCode::ThumbPosition, positions.back());
    scroll(name, ScrollCode::EndScroll);
}

void HeadlessBackend::clickCloseBox() {
    script("click the close box", [this] {
        Form& form = inputForm("click the close box");
        deliver([&] { form.Close(); });
    });
}

void HeadlessBackend::chooseMenuItem(const std::string& caption) {
    script("choose " + caption, [this, caption] {
        // Only the innermost wait takes input, so a menu lying under a message box cannot be
        // chosen from.
        Wait* wait = m_waits.empty() ? nullptr : m_waits.back();
        if (!wait || wait->kind != Wait::Menu)
            fail("choose " + caption + ": no menu is open");
        for (MenuItem* item : wait->menu->Items())
            if (item->Caption() == caption && item->Visible() && item->Enabled()) {
                // This merely marks the wait as done; popupMenu returns the choice once the loop
                // in waitFor looks at the flag again.
                wait->choice = item;
                wait->done = true;
                return;
            }
        fail("choose " + caption + ": the open menu has no such item to choose");
    });
}

void HeadlessBackend::dismissMenu() {
    script("dismiss the menu", [this] {
        if (m_waits.empty() || m_waits.back()->kind != Wait::Menu)
            fail("dismiss the menu: no menu is open");
        // choice stays null, which popupMenu returns as "nothing chosen".
        m_waits.back()->done = true;
    });
}

void HeadlessBackend::pressMenuKey(Key key) {
    script("press a key in the menu", [this, key] {
        if (m_waits.empty() || m_waits.back()->kind != Wait::Menu)
            fail("press a key in the menu: no menu is open");
        Wait& menu = *m_waits.back();
        // MenuKeyboard keeps the highlighted item between keys. Open means that the key only moved
        // within the menu, so the wait goes on.
        switch (menu.keys->press(key)) {
        case MenuKeyboard::Outcome::Chosen:
            menu.choice = menu.keys->items()[static_cast<std::size_t>(menu.keys->chosen())].item;
            menu.done = true;
            break;
        case MenuKeyboard::Outcome::Closed:
            menu.done = true;
            break;
        case MenuKeyboard::Outcome::Open:
            break;
        }
    });
}

void HeadlessBackend::answerMessageBox(MessageBoxAnswer answer) {
    script("answer the message box", [this, answer] {
        if (m_waits.empty() || m_waits.back()->kind != Wait::MessageBox)
            fail("answer the message box: no message box is open");
        Wait& box = *m_waits.back();
        const bool question = box.buttons == MessageBoxButtons::YesNo;
        // Both sides equal means a button the box lacks: Ok for a question (true == true), or Yes
        // or No for a plain box (false == false).
        if (question == (answer == MessageBoxAnswer::Ok))
            fail("answer the message box: " + box.what + " has no such button");
        box.answer = answer;
        box.done = true;
    });
}

void HeadlessBackend::minimizeFromTaskbar() {
    script("minimise from the taskbar", [this] { m_client->minimizeCommand(); });
}

void HeadlessBackend::restoreFromTaskbar() {
    script("restore from the taskbar", [this] { m_client->restoreCommand(); });
}

void HeadlessBackend::closeFromTaskbar() {
    script("close from the taskbar", [this] { m_client->closeCommand(); });
}

void HeadlessBackend::changeSettings() {
    script("change the desktop's settings", [this] { m_client->settingsChanged(); });
}

void HeadlessBackend::endSession() {
    // The program may refuse in queryEndSession, and then it is not told that the session ends.
    script("end the session", [this] {
        if (m_client->queryEndSession())
            m_client->endSession();
    });
}

void HeadlessBackend::call(std::function<void()> step) {
    script("a step of the test", [this, step = std::move(step)] { deliver(step); });
}

void HeadlessBackend::queueMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    script("message " + std::to_string(msg),
           [=, this] { sendMessage(window, msg, wParam, lParam); });
}

void HeadlessBackend::runQueued() {
    // An empty queue is the normal end here, whereas in processEventsUntil it is a failure. Steps
    // queued by the steps themselves are run as well.
    while (runNext()) {
    }
}

// ---- running ----

void HeadlessBackend::deliver(const std::function<void()>& event) {
    // With no client attached the event runs bare, and an exception from it goes straight to
    // whoever runs the queue.
    if (m_client)
        m_client->dispatch(event);
    else
        event();
}

void HeadlessBackend::fail(const std::string& message) const {
    const std::string text = "headless backend: " + message;
    if (onFailure)
        onFailure(text);
    else
        std::cerr << text << '\n';
    // Thrown even when onFailure returns normally, so callers may count on fail never coming back.
    throw HeadlessFailure{text};
}

bool HeadlessBackend::runNext() {
    // Chosen anew for every step: as long as anything posted is pending, the script has to wait.
    std::deque<Step>& queue = m_posted.empty() ? m_script : m_posted;
    if (queue.empty())
        return false;
    // Running a step may queue more.
    Step step = std::move(queue.front());
    // Removed before it runs, since a step that opens a message box starts a nested loop, which
    // must go on with the following step and not meet this one again.
    queue.pop_front();
    step.run();
    return true;
}

void HeadlessBackend::processEventsUntil(const std::function<bool()>& done) {
    // The condition is tested before each step, so steps left over when a nested wait ends stay
    // queued for the loop around it. Running dry is a failure because no further step could make
    // the condition true.
    while (!done())
        if (!runNext()) {
            std::string waiting = m_waits.empty() ? "the program's loop" : m_waits.back()->what;
            if (const Form* form = activeForm(); form && m_waits.empty())
                waiting += " (active form '" + form->Caption() + "')";
            fail("nothing left in the script while waiting for " + waiting);
        }
}

void HeadlessBackend::post(std::function<void()> call) {
    m_posted.push_back({"posted call", [this, call = std::move(call)] { deliver(call); }});
}

void HeadlessBackend::advanceBy(std::uint32_t ms) {
    // Each round fires the earliest timer due up to the target and then searches afresh, since a
    // tick may add or remove timers. With intervals of 300 and 500 started at 0, advancing by 1000
    // ticks at 300, 500, 600, 900 and 1000.
    const std::uint64_t target = m_now + ms;
    for (;;) {
        auto next = m_timers.end();
        // The strict comparison lets the first of several equal due times win, and the map runs by
        // id, so the timer created earlier fires first.
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.due <= target &&
                (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_timers.end())
            break;
        // Not true for the second of two timers due at the same moment; the clock then stands
        // still and onClockAdvance is not called.
        if (next->second.due > m_now) {
            const auto step = static_cast<std::uint32_t>(next->second.due - m_now);
            m_now = next->second.due;
            if (onClockAdvance)
                onClockAdvance(step);
        }
        // The handler may destroy its own timer.
        const std::function<void()> tick = next->second.onTick;
        // Done before the tick runs, because the handler may remove the entry and leave next
        // dangling, and because a nested advance inside the handler must find the following due
        // time already set.
        if (next->second.interval == 0)
            m_timers.erase(next);
        else
            next->second.due += next->second.interval;
        deliver(tick);
    }
    // A nested wait may have moved the clock past the target. If a tick at 400 of an advance by
    // 1000 opens a box during which 2000 more pass, m_now is 2400 and must not be set back to
    // 1000.
    if (target > m_now) {
        const auto step = static_cast<std::uint32_t>(target - m_now);
        m_now = target;
        if (onClockAdvance)
            onClockAdvance(step);
    }
}

void HeadlessBackend::waitFor(Wait& wait) {
    // The stack holds pointers to Wait objects that live in the callers' frames. Pop removes the
    // entry on an exception too, HeadlessFailure included, so none outlives its object.
    m_waits.push_back(&wait);
    struct Pop {
        std::vector<Wait*>& waits;
        ~Pop() { waits.pop_back(); }
    } pop{m_waits};
    // Termination of the program also ends the wait, without an answer from the script; the caller
    // then returns the default it put in the Wait.
    processEventsUntil([&] { return wait.done || (m_client && m_client->terminated()); });
}

HeadlessBackend::Wait* HeadlessBackend::openWait(Wait::Kind kind) const {
    // Looks at every nesting level, while the script's steps only reach the innermost wait.
    for (Wait* wait : m_waits)
        if (wait->kind == kind)
            return wait;
    return nullptr;
}

Form* HeadlessBackend::activeForm() const {
    // Searched from the form shown last; disabled ones are passed over, and the result is null
    // when none is left.
    for (auto it = m_shownForms.rbegin(); it != m_shownForms.rend(); ++it)
        if ((*it)->Enabled())
            return *it;
    return nullptr;
}

Form& HeadlessBackend::inputForm(const std::string& action) const {
    // An open message box or menu takes all input, so a step aimed at a form fails until that wait
    // has ended.
    if (!m_waits.empty())
        fail(action + ": " + m_waits.back()->what + " is open");
    Form* form = activeForm();
    if (!form)
        fail(action + ": no form is on the screen to take it");
    return *form;
}

Control& HeadlessBackend::findControl(const std::string& name, const std::string& action) const {
    Form& form = inputForm(action);
    // The name may belong to a component that is no control, such as a Timer, or to nothing; the
    // cast gives null in both cases.
    auto* control = dynamic_cast<Control*>(form.FindComponent(name));
    if (!control || control->parentForm() != &form)
        fail(action + ": the active form '" + form.Caption() + "' has no control of that name");
    if (!control->usable())
        fail(action + ": the control is hidden or disabled");
    return *control;
}

// ---- Backend ----

TimerId HeadlessBackend::createTimer(unsigned intervalMs, std::function<void()> onTick) {
    // 0 means "no timer" to callers. Interval 0 is refused because a TimerEntry with it counts as
    // a one-shot timeout; a repeating one would never let advanceBy finish.
    if (m_timers.size() >= m_timerLimit || intervalMs == 0)
        return 0;
    const TimerId id = m_nextTimer++;
    m_timers[id] = {intervalMs, m_now + intervalMs, std::move(onTick)};
    return id;
}

void HeadlessBackend::destroyTimer(TimerId timer) {
    m_timers.erase(timer);
}

// A wait lives in two maps under one id: its callback in m_handleWaits, its timeout in m_timers.
// Whichever way it ends, both entries must go. It counts against the timer limit as well.
WaitId HeadlessBackend::createWait(WaitHandle handle, unsigned timeoutMs,
                                   std::function<void(bool ready)> onDone) {
    if (m_timers.size() >= m_timerLimit)
        return 0;
    const WaitId id = m_nextTimer++;
    m_handleWaits[id] = {handle, std::move(onDone)};
    // A timeout of 0 is due at once, but still fires only when the script next advances the clock,
    // be it by 0 ms.
    m_timers[id] = {0, m_now + timeoutMs, [this, id] {
                        const auto found = m_handleWaits.find(id);
                        // advanceBy has already erased the timer. The callback is moved out and
                        // its entry erased before the call, so the handler can create or destroy
                        // waits freely and no longer finds this one.
                        const auto timedOut = std::move(found->second.onDone);
                        m_handleWaits.erase(found);
                        timedOut(false);
                    }};
    return id;
}

void HeadlessBackend::destroyWait(WaitId wait) {
    m_handleWaits.erase(wait);
    m_timers.erase(wait);
}

void HeadlessBackend::makeReady(WaitHandle handle) {
    script("handle " + std::to_string(handle) + " ready", [this, handle] {
        // Callbacks are collected first and run after the loop, since one that adds or removes
        // waits could invalidate the iterator. A new wait on the same handle made by a callback is
        // not ended by this signal.
        std::vector<std::function<void(bool)>> ended;
        for (auto it = m_handleWaits.begin(); it != m_handleWaits.end();) {
            if (it->second.handle != handle) {
                ++it;
                continue;
            }
            m_timers.erase(it->first);
            ended.push_back(std::move(it->second.onDone));
            it = m_handleWaits.erase(it);
        }
        for (const auto& onDone : ended)
            deliver([&onDone] { onDone(true); });
    });
}

std::unique_ptr<FormPeer> HeadlessBackend::createFormPeer(Form& form) {
    return std::make_unique<HeadlessPeer>(*this, form);
}

std::unique_ptr<ControlPeer> HeadlessBackend::createControlPeer(Control& control, ControlPeer&) {
    return std::make_unique<HeadlessPeer>(*this, control);
}

MessageBoxAnswer HeadlessBackend::messageBox(const MessageBoxRequest& request) {
    // Recorded before the wait starts, so a step that runs while the box is open can already read
    // it.
    m_messageBoxes.push_back({request.title, request.text, request.icon, request.buttons});
    const bool question = request.buttons == MessageBoxButtons::YesNo;
    Wait wait{Wait::MessageBox, "the message box '" + request.text + "'"};
    wait.buttons = request.buttons;
    // The answer that stands if the program terminates while the box is open.
    wait.answer = question ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
    waitFor(wait);
    return wait.answer;
}

MenuItem* HeadlessBackend::popupMenu(PopupMenu& menu, Point at) {
    MenuRecord record{at, {}};
    // A snapshot of captions and check marks as the menu opens; later changes to the items do not
    // alter the record.
    for (const MenuItem* item : menu.Items())
        if (item->Visible())
            record.items.push_back({item->Caption(), item->Checked(), item->Break()});
    m_menus.push_back(std::move(record));
    Wait wait{Wait::Menu, "the popup menu", &menu};
    wait.keys.emplace(menu);
    waitFor(wait);
    return wait.choice;
}

void HeadlessBackend::showApplicationWindow(AppWindowCommand command) {
    switch (command) {
    case AppWindowCommand::Hide:
        // Hide leaves minimized as it was, just as Minimize leaves visible; only Restore and
        // ShowMinimized set both.
        m_appWindow.visible = false;
        break;
    case AppWindowCommand::Restore:
        m_appWindow.visible = true;
        m_appWindow.minimized = false;
        break;
    case AppWindowCommand::Minimize:
        m_appWindow.minimized = true;
        break;
    case AppWindowCommand::ShowMinimized:
        m_appWindow.visible = true;
        m_appWindow.minimized = true;
        break;
    }
}

WindowHandle HeadlessBackend::createMessageWindow(WindowProc proc) {
    return m_messageWindows.create(std::move(proc));
}

void HeadlessBackend::destroyMessageWindow(WindowHandle window) {
    m_messageWindows.destroy(window);
}

bool HeadlessBackend::postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                  std::intptr_t lParam) {
    if (!m_messageWindows.exists(window))
        return false;
    // Goes to the posted queue, ahead of the script's next step, while queueMessage takes its turn
    // in the script. The sender does not wait for the message to be handled.
    m_posted.push_back({"message " + std::to_string(msg),
                        [=, this] { sendMessage(window, msg, wParam, lParam); }});
    return true;
}

void HeadlessBackend::sendMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                  std::intptr_t lParam) {
    m_messageWindows.send(window, msg, wParam, lParam, [this](auto&& call) { deliver(call); });
}

std::intptr_t HeadlessBackend::defaultWindowProc(WindowHandle, std::uint32_t, std::uintptr_t,
                                                 std::intptr_t) {
    return 0;
}

std::shared_ptr<const IconImage> HeadlessBackend::createIcon(std::vector<std::uint8_t> iconFile) {
    // An icon file starts with a reserved 0, type 1 and a count of images of at least 1.
    const bool isIcon = iconFile.size() >= 6 && iconFile[0] == 0 && iconFile[1] == 0 &&
                        iconFile[2] == 1 && iconFile[3] == 0 && (iconFile[4] | iconFile[5]) != 0;
    // Only the six header bytes are checked, so 0, 0, 1, 0, 1, 0 is enough to pass; the images
    // behind them are not looked at.
    if (!isIcon)
        throw Error("The data is not an icon file");
    // Handles count up from 1, which gives each icon of this backend a different one.
    return std::make_shared<IconImage>(std::move(iconFile), m_nextIcon++);
}

std::vector<std::string> HeadlessBackend::messageBoxTexts() const {
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : m_messageBoxes)
        texts.push_back(box.text);
    return texts;
}

const HeadlessBackend::Rendered* HeadlessBackend::rendered(const Control& control) const {
    const auto found = m_peers.find(&control);
    // The pointer leads into the peer itself, so it shows later changes and must not be kept
    // beyond the peer's life.
    return found == m_peers.end() ? nullptr : &found->second->state;
}

} // namespace horavell
