#include "toolkit/win32/Win32Backend.h"

#include "core/Errors.h"
#include "toolkit/Form.h"
#include "toolkit/KeyRoute.h"
#include "toolkit/Menu.h"
#include "toolkit/win32/Win32ControlPeers.h"
#include "toolkit/win32/Win32FormPeer.h"
#include "toolkit/win32/Win32Peer.h"

#include <algorithm>
#include <utility>

namespace horavell {

namespace {

constexpr char applicationClass[] = "HoravellApplication";
constexpr char messageClass[] = "HoravellMessage";
// A posted call is waiting in the queue of the backend.
constexpr UINT postedCallMessage = WM_APP;
// wParam: the wait's id; lParam: 1 when the handle became ready, 0 after the timeout.
constexpr UINT waitEndedMessage = WM_APP + 1;

// An icon made from an icon file, destroyed with the last Icon that shares it.
class Win32IconImage : public IconImage {
public:
    using IconImage::IconImage;
    ~Win32IconImage() override { DestroyIcon(reinterpret_cast<HICON>(handle())); }
};

std::uint16_t word(const std::vector<std::uint8_t>& data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

std::uint32_t dword(const std::vector<std::uint8_t>& data, std::size_t at) {
    return word(data, at) | static_cast<std::uint32_t>(word(data, at + 2)) << 16;
}

// The message windows' procedures, each bound to its window at WM_NCCREATE.
struct MessageWindow {
    Win32Backend* backend;
    WindowProc proc;
};

// A message box of the thread (the system's dialog class) gets its OK.
BOOL CALLBACK answerMessageBox(HWND window, LPARAM) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "#32770")
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

} // namespace

Win32Backend::Win32Backend(HINSTANCE instance) : m_instance(instance) {
    registerClasses();
    HDC screen = GetDC(nullptr);
    m_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The taskbar entry: a window without size in the middle of the screen, as the program's
    // windows would be, shown from the start.
    m_appWindow =
        CreateWindowExA(0, applicationClass, "",
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                        nullptr, nullptr, m_instance, this);
    m_taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    ShowWindow(m_appWindow, SW_SHOWNOACTIVATE);
}

Win32Backend::~Win32Backend() {
    for (const auto& [id, tick] : m_timers)
        KillTimer(m_appWindow, id);
    while (!m_handleWaits.empty())
        destroyWait(m_handleWaits.begin()->first);
    DestroyWindow(m_appWindow);
    for (const auto& [key, handle] : m_fonts)
        DeleteObject(handle);
}

void Win32Backend::registerClasses() {
    WNDCLASSA window{};
    window.hInstance = m_instance;
    window.hCursor = LoadCursor(nullptr, IDC_ARROW);

    window.lpfnWndProc = &Win32Backend::applicationProc;
    window.lpszClassName = applicationClass;
    window.hIcon = LoadIcon(m_instance, "MAINICON");
    RegisterClassA(&window);
    window.hIcon = nullptr;

    window.lpfnWndProc = &Win32Backend::messageWindowProc;
    window.lpszClassName = messageClass;
    RegisterClassA(&window);

    window.lpfnWndProc = &Win32Peer::ownProc;
    window.lpszClassName = FormClass;
    window.style = CS_DBLCLKS;
    RegisterClassA(&window);
    window.lpszClassName = ControlClass;
    window.style = CS_HREDRAW | CS_VREDRAW;
    RegisterClassA(&window);
}

// ---- the loop ----

void Win32Backend::processEventsUntil(const std::function<bool()>& done) {
    while (!done()) {
        MSG msg{};
        // Nothing in the program posts WM_QUIT; the loops end through done().
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
            continue;
        if (keyForForm(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool Win32Backend::keyForForm(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    auto* form = dynamic_cast<Win32FormPeer*>(Win32Peer::of(GetAncestor(msg.hwnd, GA_ROOT)));
    if (!form || !IsWindowEnabled(form->hwnd()))
        return false;
    ShiftState shift = ssNone;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    // The message's context bit says Alt was down (F10 comes as a system key without it).
    if ((msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29))) || GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    bool used = false;
    Form& target = form->form();
    deliver([&] { used = target.routeKeyDown(static_cast<Key>(msg.wParam), shift); });
    return used;
}

LRESULT Win32Backend::typedChar(Control& control, HWND window, WNDPROC native, WPARAM wParam,
                                LPARAM lParam) {
    auto call = [&](UINT msg, WPARAM w) {
        return native ? CallWindowProcA(native, window, msg, w, lParam)
                      : DefWindowProcA(window, msg, w, lParam);
    };
    Form* form = control.parentForm();
    if (!form)
        return call(WM_CHAR, wParam);
    KeyRoute route{KeyRoute::Action::Drop};
    deliver([&] { route = form->routeChar(static_cast<char>(wParam)); });
    switch (route.action) {
    case KeyRoute::Action::Drop:
        return 0;
    case KeyRoute::Action::Native:
        return call(WM_CHAR, wParam);
    case KeyRoute::Action::Edit:
        break;
    }
    switch (route.command) {
    case EditCommand::None:
        return 0;
    case EditCommand::Insert:
    case EditCommand::Backspace:
        return call(WM_CHAR, static_cast<unsigned char>(route.ch));
    case EditCommand::Copy:
        return call(WM_COPY, 0);
    case EditCommand::Paste:
        return call(WM_PASTE, 0);
    case EditCommand::Cut:
        return call(WM_CUT, 0);
    case EditCommand::Undo:
        return call(WM_UNDO, 0);
    }
    return 0;
}

void Win32Backend::post(std::function<void()> call) {
    m_posted.push_back(std::move(call));
    PostMessageA(m_appWindow, postedCallMessage, 0, 0);
}

void Win32Backend::deliver(const std::function<void()>& event) {
    if (m_client)
        m_client->dispatch(event);
    else
        event();
    if (m_client && m_client->terminated())
        endSystemWaits();
    // An event that came as a sent message does not end GetMessage's wait: a posted nothing
    // lets the loop ask whether it is done.
    if (InSendMessage())
        PostMessageA(m_appWindow, WM_NULL, 0, 0);
}

void Win32Backend::endSystemWaits() {
    if (m_menuOpen)
        EndMenu();
    if (m_openBoxes == 0)
        return;
    EnumThreadWindows(GetCurrentThreadId(), &answerMessageBox, 0);
}

TimerId Win32Backend::createTimer(unsigned intervalMs, std::function<void()> onTick) {
    const UINT_PTR id = m_nextTimer++;
    if (!SetTimer(m_appWindow, id, intervalMs, nullptr))
        return 0;
    m_timers[id] = std::move(onTick);
    return id;
}

void Win32Backend::destroyTimer(TimerId timer) {
    KillTimer(m_appWindow, timer);
    m_timers.erase(timer);
}

// ---- windows ----

// Runs on a thread of the system's pool.
void CALLBACK Win32Backend::waitEnded(void* context, BOOLEAN timedOut) {
    const auto* wait = static_cast<const WaitContext*>(context);
    PostMessageA(wait->window, waitEndedMessage, wait->id, timedOut ? 0 : 1);
}

WaitId Win32Backend::createWait(WaitHandle handle, unsigned timeoutMs,
                                std::function<void(bool ready)> onDone) {
    // INFINITE would never time out.
    if (timeoutMs == INFINITE)
        return 0;
    const WaitId id = m_nextTimer++;
    HandleWaitEntry& entry = m_handleWaits[id];
    entry.context = std::make_unique<WaitContext>(WaitContext{m_appWindow, id});
    entry.onDone = std::move(onDone);
    if (!RegisterWaitForSingleObject(&entry.registration, reinterpret_cast<HANDLE>(handle),
                                     &waitEnded, entry.context.get(), timeoutMs,
                                     WT_EXECUTEONLYONCE)) {
        m_handleWaits.erase(id);
        return 0;
    }
    return id;
}

void Win32Backend::destroyWait(WaitId wait) {
    const auto found = m_handleWaits.find(wait);
    if (found == m_handleWaits.end())
        return;
    // Waits for a callback under way to return, so that the context outlives it; a message it
    // posted meanwhile finds no wait of its id.
    UnregisterWaitEx(found->second.registration, INVALID_HANDLE_VALUE);
    m_handleWaits.erase(found);
}

std::unique_ptr<FormPeer> Win32Backend::createFormPeer(Form& form) {
    return std::make_unique<Win32FormPeer>(*this, form);
}

std::unique_ptr<ControlPeer> Win32Backend::createControlPeer(Control& control,
                                                             ControlPeer& parent) {
    return makeControlPeer(*this, control, static_cast<Win32Peer&>(parent).hwnd());
}

void Win32Backend::formCreated(Win32FormPeer* form) {
    m_forms.push_back(form);
}

void Win32Backend::formGone(Win32FormPeer* form) {
    std::erase(m_forms, form);
}

int Win32Backend::scaled(int pixels) const {
    return MulDiv(pixels, m_dpi, 96);
}

HFONT Win32Backend::font(const Font& font) {
    const auto key = std::make_tuple(font.name, font.height, font.bold, font.italic);
    if (const auto found = m_fonts.find(key); found != m_fonts.end())
        return found->second;
    // A negative height asks for the character height without the internal leading: the
    // design's pixel heights are those.
    HFONT made =
        CreateFontA(-scaled(font.height), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.name.c_str());
    m_fonts[key] = made;
    return made;
}

MessageBoxAnswer Win32Backend::messageBox(const MessageBoxRequest& request) {
    const bool question = request.buttons == MessageBoxButtons::YesNo;
    const MessageBoxAnswer closed = question ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
    if (m_client && m_client->terminated())
        return closed;
    // No owner: the box is centred on the screen; task-modal: the program's windows wait for it.
    ++m_openBoxes;
    const int answer = MessageBoxA(nullptr, request.text.c_str(), request.title.c_str(),
                                   (question ? MB_YESNO | MB_DEFBUTTON2 : MB_OK) | MB_TASKMODAL |
                                       MB_SETFOREGROUND |
                                       (request.icon == MessageBoxIcon::Error ? MB_ICONERROR : 0));
    --m_openBoxes;
    return question && answer == IDYES ? MessageBoxAnswer::Yes : closed;
}

MenuItem* Win32Backend::popupMenu(PopupMenu& menu, Point at) {
    if (m_client && m_client->terminated())
        return nullptr;
    HMENU native = CreatePopupMenu();
    std::vector<std::pair<MenuItem*, std::weak_ptr<void>>> shown;
    for (MenuItem* item : menu.Items()) {
        if (!item->Visible())
            continue;
        shown.emplace_back(item, item->lifetime());
        const UINT flags = MF_STRING | (item->Checked() ? MF_CHECKED : 0) |
                           (item->Break() ? MF_MENUBREAK : 0) | (item->Enabled() ? 0 : MF_GRAYED);
        AppendMenuA(native, flags, shown.size(), item->Caption().c_str());
    }
    m_menuOpen = true;
    const auto command = static_cast<std::size_t>(
        TrackPopupMenu(native, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x,
                       at.y, 0, m_appWindow, nullptr));
    m_menuOpen = false;
    DestroyMenu(native);
    if (command == 0 || command > shown.size() || (m_client && m_client->terminated()))
        return nullptr;
    const auto& [item, alive] = shown[command - 1];
    return alive.expired() ? nullptr : item;
}

// ---- the application window ----

WindowHandle Win32Backend::applicationWindow() {
    return reinterpret_cast<WindowHandle>(m_appWindow);
}

void Win32Backend::setApplicationTitle(const std::string& title) {
    SetWindowTextA(m_appWindow, title.c_str());
}

void Win32Backend::setApplicationIcon(const Icon& icon) {
    const auto handle = static_cast<LPARAM>(icon.Handle());
    SendMessageA(m_appWindow, WM_SETICON, ICON_BIG, handle);
    SendMessageA(m_appWindow, WM_SETICON, ICON_SMALL, handle);
}

void Win32Backend::showApplicationWindow(AppWindowCommand command) {
    m_showingAppWindow = true;
    switch (command) {
    case AppWindowCommand::Hide:
        ShowWindow(m_appWindow, SW_HIDE);
        break;
    case AppWindowCommand::Restore:
        ShowWindow(m_appWindow, SW_RESTORE);
        break;
    case AppWindowCommand::Minimize:
        ShowWindow(m_appWindow, SW_MINIMIZE);
        break;
    case AppWindowCommand::ShowMinimized:
        // Back on the taskbar, minimised, without taking the focus.
        ShowWindow(m_appWindow, SW_SHOWMINNOACTIVE);
        break;
    }
    m_showingAppWindow = false;
}

LRESULT CALLBACK Win32Backend::applicationProc(HWND window, UINT msg, WPARAM wParam,
                                               LPARAM lParam) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!backend || !backend->m_appWindow)
        return DefWindowProcA(window, msg, wParam, lParam);
    return backend->applicationMessage(msg, wParam, lParam);
}

LRESULT Win32Backend::applicationMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case postedCallMessage:
        if (!m_posted.empty()) {
            const std::function<void()> call = std::move(m_posted.front());
            m_posted.pop_front();
            deliver(call);
        }
        return 0;
    case waitEndedMessage:
        if (const auto found = m_handleWaits.find(wParam); found != m_handleWaits.end()) {
            const std::function<void(bool)> onDone = std::move(found->second.onDone);
            destroyWait(wParam);
            deliver([&onDone, lParam] { onDone(lParam != 0); });
        }
        return 0;
    case WM_TIMER:
        if (const auto found = m_timers.find(wParam); found != m_timers.end()) {
            // The handler may destroy its own timer.
            const std::function<void()> tick = found->second;
            deliver(tick);
        }
        return 0;
    case WM_SIZE:
        // Minimised or restored by the system itself (the taskbar's own commands come as
        // WM_SYSCOMMAND): the application hears it as those commands, in the loop's turn.
        if (!m_showingAppWindow && m_client &&
            (wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED))
            post([this, minimized = wParam == SIZE_MINIMIZED] {
                if (minimized)
                    m_client->minimizeCommand();
                else
                    m_client->restoreCommand();
            });
        return 0;
    case WM_GETMINMAXINFO:
        // The window stays without size, also with a caption.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {0, 0};
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            if (m_client)
                m_client->minimizeCommand();
            return 0;
        case SC_RESTORE:
            if (m_client)
                m_client->restoreCommand();
            return 0;
        case SC_CLOSE:
            if (m_client)
                m_client->closeCommand();
            return 0;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        if (m_client)
            m_client->closeCommand();
        return 0;
    case WM_SETFOCUS:
        // The taskbar entry activates this window: the program's form takes the focus.
        for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
            if (IsWindowVisible((*it)->hwnd()) && IsWindowEnabled((*it)->hwnd())) {
                SetFocus((*it)->hwnd());
                break;
            }
        return 0;
    case WM_QUERYENDSESSION:
        return m_client ? m_client->queryEndSession() : TRUE;
    case WM_ENDSESSION:
        if (wParam && m_client) {
            m_client->endSession();
            endSystemWaits();
            PostMessageA(m_appWindow, WM_NULL, 0, 0);
        }
        return 0;
    case WM_SETTINGCHANGE:
        if (m_client)
            m_client->settingsChanged();
        return 0;
    default:
        // A broadcast to the top-level windows; the tray's message window does not hear it.
        if (msg == m_taskbarCreated && msg != 0) {
            if (onShellRestarted)
                deliver(onShellRestarted);
            return 0;
        }
        break;
    }
    return DefWindowProcA(m_appWindow, msg, wParam, lParam);
}

// ---- message windows ----

WindowHandle Win32Backend::createMessageWindow(WindowProc proc) {
    auto* bound = new MessageWindow{this, std::move(proc)};
    HWND window = CreateWindowExA(0, messageClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  m_instance, bound);
    if (!window) {
        delete bound;
        return 0;
    }
    return reinterpret_cast<WindowHandle>(window);
}

void Win32Backend::destroyMessageWindow(WindowHandle handle) {
    HWND window = reinterpret_cast<HWND>(handle);
    if (!window)
        return;
    // The component goes: the window's last messages get the default answer.
    auto* bound = reinterpret_cast<MessageWindow*>(SetWindowLongPtrA(window, GWLP_USERDATA, 0));
    DestroyWindow(window);
    delete bound;
}

LRESULT CALLBACK Win32Backend::messageWindowProc(HWND window, UINT msg, WPARAM wParam,
                                                 LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrA(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        return DefWindowProcA(window, msg, wParam, lParam);
    }
    auto* bound = reinterpret_cast<MessageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!bound)
        return DefWindowProcA(window, msg, wParam, lParam);
    LRESULT result = 0;
    // The procedure runs dispatched, as every event does.
    bound->backend->deliver([&] { result = bound->proc(msg, wParam, lParam); });
    return result;
}

bool Win32Backend::postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    return PostMessageA(reinterpret_cast<HWND>(window), msg, wParam, lParam) != FALSE;
}

std::intptr_t Win32Backend::defaultWindowProc(WindowHandle window, std::uint32_t msg,
                                              std::uintptr_t wParam, std::intptr_t lParam) {
    return DefWindowProcA(reinterpret_cast<HWND>(window), msg, wParam, lParam);
}

// ---- the desktop ----

Point Win32Backend::cursorPos() {
    POINT point{};
    GetCursorPos(&point);
    return {point.x, point.y};
}

Size Win32Backend::screenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void Win32Backend::announce(const std::string&) {
    // Active Accessibility, which every Windows of the program has, can tell a screen reader of
    // a changed window but has no text to speak of its own (that came with UI Automation's
    // notifications, Windows 10). The changed texts stay readable in their windows, and the
    // slider tells of its new words itself (Win32Accessible.h).
}

void Win32Backend::setHintStyle(const HintStyle& style) {
    m_hintStyle = style;
    for (Win32FormPeer* form : m_forms)
        form->applyHintStyle();
}

std::shared_ptr<const IconImage> Win32Backend::createIcon(std::vector<std::uint8_t> iconFile) {
    // The directory: reserved 0, type 1, a count of images; then 16 bytes for each image:
    // width, height, colours, reserved, planes, bits, size of the image and its offset.
    if (iconFile.size() < 22 || word(iconFile, 0) != 0 || word(iconFile, 2) != 1 ||
        word(iconFile, 4) == 0)
        throw Error("The data is not an icon file");
    const int width = iconFile[6] ? iconFile[6] : 256;
    const int height = iconFile[7] ? iconFile[7] : 256;
    const std::uint32_t size = dword(iconFile, 14);
    const std::uint32_t offset = dword(iconFile, 18);
    if (offset > iconFile.size() || size > iconFile.size() - offset)
        throw Error("The data is not an icon file");
    HICON icon = CreateIconFromResourceEx(iconFile.data() + offset, size, TRUE, 0x00030000, width,
                                          height, LR_DEFAULTCOLOR);
    if (!icon)
        throw Error("The data is not an icon file");
    const auto handle = reinterpret_cast<std::uintptr_t>(icon);
    return std::make_shared<Win32IconImage>(std::move(iconFile), handle);
}

} // namespace horavell
