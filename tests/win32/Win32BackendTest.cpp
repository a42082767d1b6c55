// The Win32 backend in Wine's own window system (without a display the windows exist but show
// nowhere): the loop, posted calls, timers, the system's modal waits, the native controls and the
// application window.
#include "toolkit/win32/Win32Backend.h"

#include "core/Errors.h"
#include "toolkit/Application.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "toolkit/ListBox.h"
#include "toolkit/Panel.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/Timer.h"
#include "toolkit/win32/Win32Peer.h"
#include "ui/Pictures.h"

#include <algorithm>
#include <string>
#include <utility>
#include <uxtheme.h>
#include <vector>

#include <gtest/gtest.h>

// <oleacc.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <oleacc.h>
// clang-format on

namespace horavell {
namespace {

class Win32BackendTest : public testing::Test {
protected:
    Win32BackendTest() { app.setTitle("Horavell"); }

    // Runs the loop until `done`, failing the test after two seconds; a timer wakes the loop to
    // ask also when nothing else comes.
    void runUntil(const std::function<bool()>& done) {
        const DWORD start = GetTickCount();
        bool late = false;
        const TimerId wake = backend.createTimer(50, [] {});
        backend.processEventsUntil([&] {
            late = GetTickCount() - start > 2000;
            return done() || late;
        });
        backend.destroyTimer(wake);
        EXPECT_FALSE(late) << "the loop did not get there in time";
    }
    // Lets the loop take what is queued now.
    void settle() {
        bool posted = false;
        backend.post([&] { posted = true; });
        runUntil([&] { return posted; });
    }

    static HWND hwnd(const Control& control) {
        return static_cast<Win32Peer*>(control.peer())->hwnd();
    }
    static std::string windowClass(HWND window) {
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        return name;
    }

    Win32Backend backend{GetModuleHandleA(nullptr)};
    Application app{backend};
};

TEST_F(Win32BackendTest, PostedCallsRunInOrderAndTheLoopAsksAfterEachEvent) {
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        backend.post([&order, i] { order.push_back(i); });
    runUntil([&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    settle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(Win32BackendTest, TimersTickUntilDestroyedAlsoByTheirOwnHandler) {
    int ticks = 0;
    TimerId timer = 0;
    timer = backend.createTimer(10, [&] {
        if (++ticks == 3)
            backend.destroyTimer(timer);
    });
    ASSERT_NE(timer, 0u);
    runUntil([&] { return ticks == 3; });
    Sleep(50);
    settle();
    EXPECT_EQ(ticks, 3);
}

// A message box is the system's modal loop: ticks go on in it, and the quit request ends it.
TEST_F(Win32BackendTest, TicksGoOnInAMessageBoxAndTheQuitRequestEndsIt) {
    auto* form = new Form(&app);
    auto* timer = new Timer(form);
    int ticks = 0;
    timer->OnTimer = [&](Component&) {
        if (++ticks == 5)
            app.Terminate();
    };
    // A new timer is enabled; the change of interval makes it ask for a system timer.
    timer->setInterval(20);
    backend.post([&] { app.MessageBox("Unable to post time", "Horavell"); });
    runUntil([&] { return app.Terminated(); });
    EXPECT_EQ(ticks, 5);
    // The box has gone with the request: the loop is back here.
    EXPECT_EQ(FindWindowA("#32770", "Horavell"), nullptr);
}

TEST_F(Win32BackendTest, FormsHaveADialogFrameAroundTheirClientSize) {
    auto* form = new Form(&app);
    form->setCaption("Horavell - About");
    form->setBounds(208, 125, 436, 79);
    form->Show();
    const HWND window = hwnd(*form);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 436);
    EXPECT_EQ(client.bottom, 79);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION && style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(GetWindow(window, GW_OWNER), reinterpret_cast<HWND>(backend.applicationWindow()));
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Horavell - About");
}

// The native windows of the controls, and the user's input back to the components.
class Win32ControlsTest : public Win32BackendTest {
protected:
    Win32ControlsTest() {
        form = new Form(&app);
        form->setBounds(0, 0, 300, 100);
        edit = add<Edit>({4, 4, 60, 24});
        edit->OnKeyPress = [](Component&, char& key) {
            if (key < '0' || key > '9')
                key = 0;
        };
        ok = add<BitBtn>({4, 40, 80, 25});
        ok->setKind(BitBtnKind::OK);
        ok->setCaption("&OK");
        ok->OnClick = [this](Component&) { ++clicks; };
        bar = add<ScrollBar>({100, 4, 180, 20});
        bar->setParams(0, -5000, 5000);
        bar->OnChange = [this](Component&) { ++changes; };
        label = add<Label>({100, 40, 100, 20});
        label->setCaption("Slower");
        form->Show();
    }
    template <class C>
    C* add(Rect bounds) {
        auto* control = new C(form);
        control->setParent(form);
        control->setBounds(bounds.left, bounds.top, bounds.width, bounds.height);
        return control;
    }
    std::string text(HWND window) {
        char buffer[256] = {};
        GetWindowTextA(window, buffer, sizeof buffer);
        return buffer;
    }

    Form* form;
    Edit* edit;
    BitBtn* ok;
    ScrollBar* bar;
    Label* label;
    int clicks = 0;
    int changes = 0;
};

TEST_F(Win32ControlsTest, EachComponentHasItsNativeWindow) {
    EXPECT_EQ(windowClass(hwnd(*edit)), "Edit");
    EXPECT_EQ(windowClass(hwnd(*ok)), "Button");
    EXPECT_EQ(GetWindowLongA(hwnd(*ok), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(windowClass(hwnd(*bar)), "ScrollBar");
    EXPECT_EQ(windowClass(hwnd(*label)), "Static");
    EXPECT_EQ(text(hwnd(*label)), "Slower");
    label->setCaption("Faster");
    EXPECT_EQ(text(hwnd(*label)), "Faster");
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    bar->setPosition(250);
    GetScrollInfo(hwnd(*bar), SB_CTL, &info);
    EXPECT_EQ(info.nMin, -5000);
    EXPECT_EQ(info.nMax, 5000);
    EXPECT_EQ(info.nPos, 250);
}

TEST_F(Win32ControlsTest, TypedCharactersPassTheKeyFilterFirst) {
    for (const char ch : std::string("4x-2"))
        SendMessageA(hwnd(*edit), WM_CHAR, static_cast<unsigned char>(ch), 1);
    EXPECT_EQ(text(hwnd(*edit)), "42");
    EXPECT_EQ(edit->Text(), "42");
}

TEST_F(Win32ControlsTest, ClicksAndScrollsReachTheComponents) {
    SendMessageA(hwnd(*ok), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form->ModalResult(), mrOk);
    // A position beyond 16 bits reaches the component whole, from the bar itself.
    bar->setParams(0, -100000, 100000);
    SendMessageA(hwnd(*bar), SBM_SETPOS, 70000, FALSE);
    SendMessageA(hwnd(*form), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70000 & 0xFFFF),
                 reinterpret_cast<LPARAM>(hwnd(*bar)));
    EXPECT_EQ(bar->Position(), 70000);
    SendMessageA(hwnd(*form), WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(hwnd(*bar)));
    EXPECT_EQ(bar->Position(), 69999);
    EXPECT_EQ(changes, 2);
}

TEST_F(Win32ControlsTest, KeysGoToTheFormBeforeTheNativeWindow) {
    // Enter in the edit field clicks the default button and types nothing.
    PostMessageA(hwnd(*edit), WM_KEYDOWN, VK_RETURN, 1);
    settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(text(hwnd(*edit)), "");
    // Alt+O, the button's mnemonic.
    PostMessageA(hwnd(*edit), WM_SYSKEYDOWN, 'O', 0x20000001);
    settle();
    EXPECT_EQ(clicks, 2);
}

TEST_F(Win32ControlsTest, MinimizeTakesTheFormsAlongAndRestoreBringsThemBack) {
    const HWND window = hwnd(*form);
    ASSERT_TRUE(IsWindowVisible(window));
    app.Minimize();
    EXPECT_TRUE(app.windowMinimized());
    EXPECT_FALSE(IsWindowVisible(window));
    app.showWindow(AppWindowCommand::Hide);
    EXPECT_FALSE(app.windowVisible());
    app.Restore();
    EXPECT_FALSE(app.windowMinimized());
    EXPECT_TRUE(app.windowVisible());
    EXPECT_TRUE(IsWindowVisible(window));
}

// A glyph button is drawn in the look of the push buttons beside it: themed where the desktop's
// buttons are (the test prefix has Wine's light theme on), classic where they are not.
TEST_F(Win32ControlsTest, GlyphButtonsLookLikeThePushButtonsBesideThem) {
    auto* push = add<Button>({100, 70, 80, 25});
    push->setCaption("&Reset");
    auto* glyph = add<BitBtn>({190, 70, 80, 25});
    glyph->setCaption("&Reset");
    edit->SetFocus();
    settle();
    // The face away from the caption: its corners, its border and just inside it.
    const auto face = [](HWND button) {
        // The button paints itself into a picture of its own.
        RECT size{};
        GetClientRect(button, &size);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP picture = CreateCompatibleBitmap(screen, size.right, size.bottom);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, picture);
        SendMessageA(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                     PRF_CLIENT | PRF_ERASEBKGND);
        std::vector<COLORREF> colours;
        for (const POINT p :
             {POINT{0, 0}, POINT{1, 1}, POINT{0, 12}, POINT{1, 12}, POINT{3, 12}, POINT{10, 0},
              POINT{10, 2}, POINT{10, 24}, POINT{79, 12}, POINT{78, 23}, POINT{79, 24}})
            colours.push_back(GetPixel(dc, p.x, p.y));
        SelectObject(dc, old);
        DeleteObject(picture);
        DeleteDC(dc);
        return colours;
    };
    EXPECT_EQ(face(hwnd(*glyph)), face(hwnd(*push)));
}

// What a screen reader reads of the controls: Microsoft Active Accessibility, as the system's
// proxies of the native windows expose them.
class Win32AccessibilityTest : public Win32ControlsTest {
protected:
    Win32AccessibilityTest() {
        CoInitialize(nullptr);
        reset = add<Button>({100, 70, 80, 25});
        reset->setCaption("&Reset");
    }
    ~Win32AccessibilityTest() override { CoUninitialize(); }

    struct Read {
        std::string name;
        std::string value;
        long role = 0;
    };
    // The control's object, or its child `child` (1 is the first).
    static Read read(const Control& control, long child = CHILDID_SELF) {
        Read found;
        IAccessible* accessible = nullptr;
        if (FAILED(AccessibleObjectFromWindow(hwnd(control), static_cast<DWORD>(OBJID_CLIENT),
                                              IID_IAccessible,
                                              reinterpret_cast<void**>(&accessible))))
            return found;
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = child;
        const auto take = [](BSTR text, std::string& into) {
            for (const OLECHAR* ch = text; ch && *ch; ++ch)
                into += static_cast<char>(*ch);
            SysFreeString(text);
        };
        BSTR text = nullptr;
        if (accessible->get_accName(self, &text) == S_OK)
            take(text, found.name);
        text = nullptr;
        if (accessible->get_accValue(self, &text) == S_OK)
            take(text, found.value);
        VARIANT role{};
        if (accessible->get_accRole(self, &role) == S_OK && role.vt == VT_I4)
            found.role = role.lVal;
        accessible->Release();
        return found;
    }

    // The events of the program's windows' client areas, in the order they came.
    static std::vector<std::pair<DWORD, HWND>>& events() {
        static std::vector<std::pair<DWORD, HWND>> heardEvents;
        return heardEvents;
    }
    static void CALLBACK heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD,
                               DWORD) {
        if (object == OBJID_CLIENT)
            events().emplace_back(event, window);
    }

    Button* reset;
};

// The texts a sighted user reads name the controls, the drawn glyph buttons' captions included.
TEST_F(Win32AccessibilityTest, TheControlsAreNamedByTheirTexts) {
    EXPECT_EQ(read(*ok).name, "OK");
    EXPECT_EQ(read(*reset).name, "Reset");
    EXPECT_EQ(read(*label).name, "Slower");
    label->setCaption("Your computer's time will run at its usual speed.");
    EXPECT_EQ(read(*label).name, "Your computer's time will run at its usual speed.");
    ok->setCaption("&Cancel");
    EXPECT_EQ(read(*ok).name, "Cancel");
    // A control painted here is named by its caption too.
    auto* box = add<GroupBox>({4, 70, 90, 28});
    box->setCaption("Drift");
    EXPECT_EQ(read(*box).name, "Drift");
}

// A field, list, slider, group or picture is named by the label that explains it, wherever that
// stands, and the slider's value is its words; a reader is told when they change.
TEST_F(Win32AccessibilityTest, NamedControlsAndTheSliderReadTheProgramsTexts) {
    auto* list = add<ListBox>({4, 70, 90, 28});
    auto* group = add<Panel>({100, 100, 90, 28});
    auto* picture = add<Image>({200, 100, 32, 32});
    const std::vector<std::pair<Control*, std::string>> named = {
        {edit, "Drift"},       {list, "Time checks"}, {group, "My computer clock"},
        {picture, "Horavell"}, {bar, "Rate"},
    };
    for (const auto& [control, name] : named)
        control->setAccessibleName(name);
    bar->setValueText("Your computer's time will run at its usual speed.");
    list->setItems({"2026-12-19   -4.0 s"});
    list->setColumns({"Date", "PC ahead"});
    for (const auto& [control, name] : named)
        EXPECT_EQ(read(*control).name, name) << windowClass(hwnd(*control));
    EXPECT_EQ(read(*list, 1).name, "Date 2026-12-19, PC ahead -4.0 s");
    EXPECT_EQ(read(*bar).value, "Your computer's time will run at its usual speed.");
    // The button, with no name of its own, is read as before.
    EXPECT_EQ(read(*reset).name, "Reset");

    events().clear();
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, &heard,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    bar->setValueText("Your computer's time will run 0.0001% faster than usual.");
    edit->setAccessibleName("every");
    settle();
    if (hook)
        UnhookWinEvent(hook);
    EXPECT_EQ(read(*bar).value, "Your computer's time will run 0.0001% faster than usual.");
    EXPECT_EQ(read(*edit).name, "every");
    if (!hook)
        GTEST_SKIP() << "this system lets no program listen for its windows' events";
    const auto told = [&](DWORD event, const Control& control) {
        return std::count(events().begin(), events().end(), std::make_pair(event, hwnd(control)));
    };
    EXPECT_EQ(told(EVENT_OBJECT_VALUECHANGE, *bar), 1);
    EXPECT_EQ(told(EVENT_OBJECT_NAMECHANGE, *edit), 1);
}

// A glyph button is a push button to a screen reader, as the native one beside it is.
TEST_F(Win32AccessibilityTest, GlyphButtonsArePushButtons) {
    if (read(*reset).role == ROLE_SYSTEM_CLIENT)
        GTEST_SKIP() << "this system's accessibility proxies give native buttons no role of "
                        "their own (Wine's)";
    EXPECT_EQ(read(*reset).role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(read(*ok).role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(read(*label).role, ROLE_SYSTEM_STATICTEXT);
}

// When a dialog or message box over the form closes, the form is the active window again and
// the control that had the focus has it back, so Esc and Enter work without a click.
class Win32FocusTest : public Win32ControlsTest {
protected:
    Win32FocusTest() {
        dialog = new Form(&app);
        dialog->setBounds(50, 50, 200, 60);
        auto* close = new BitBtn(dialog);
        close->setParent(dialog);
        close->setBounds(4, 4, 80, 25);
        close->setKind(BitBtnKind::OK);
        runUntil([&] { return GetActiveWindow() == hwnd(*form); });
        bar->SetFocus();
    }
    // Runs `answer` once `window()` is the active window, or after a second at the latest; the
    // call is posted for the modal loop that is about to run.
    void answerWhenActive(std::function<HWND()> window, std::function<void(HWND)> answer,
                          DWORD since = GetTickCount()) {
        backend.post([=, this] {
            const HWND shown = window();
            if (shown && (GetActiveWindow() == shown || GetTickCount() - since > 1000))
                answer(shown);
            else
                answerWhenActive(window, answer, since);
        });
    }
    void expectFocusBackOnTheBar() {
        runUntil([&] { return GetActiveWindow() == hwnd(*form) && GetFocus() == hwnd(*bar); });
        EXPECT_EQ(GetActiveWindow(), hwnd(*form));
        EXPECT_EQ(GetFocus(), hwnd(*bar));
        EXPECT_EQ(form->ActiveControl(), bar);
    }

    Form* dialog;
};

TEST_F(Win32FocusTest, TheFocusComesBackAfterAModalForm) {
    ASSERT_EQ(GetFocus(), hwnd(*bar));
    answerWhenActive([this] { return dialog->peer() ? hwnd(*dialog) : nullptr; },
                     [this](HWND) { dialog->setModalResult(mrOk); });
    bool closed = false;
    backend.post([&] { closed = dialog->ShowModal() == mrOk; });
    runUntil([&] { return closed; });
    expectFocusBackOnTheBar();
}

TEST_F(Win32FocusTest, TheFocusComesBackAfterAMessageBox) {
    ASSERT_EQ(GetFocus(), hwnd(*bar));
    answerWhenActive([] { return FindWindowA("#32770", "Horavell"); },
                     [](HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); });
    bool closed = false;
    backend.post([&] {
        app.MessageBox("Unable to post time", "Horavell");
        closed = true;
    });
    runUntil([&] { return closed; });
    expectFocusBackOnTheBar();
}

TEST_F(Win32BackendTest, TheSessionsEndHaltsTheProgram) {
    int endSessions = 0;
    app.OnEndSession = [&](Component&) { ++endSessions; };
    const HWND window = reinterpret_cast<HWND>(backend.applicationWindow());
    EXPECT_TRUE(SendMessageA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    SendMessageA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(endSessions, 1);
    EXPECT_TRUE(app.Terminated());
}

// What the desktop tells the application window reaches the application.
TEST_F(Win32BackendTest, TheDesktopsNewsReachesTheApplication) {
    const HWND window = reinterpret_cast<HWND>(backend.applicationWindow());
    int settingChanges = 0;
    int shellRestarts = 0;
    int minimizes = 0;
    app.OnSettingChange = [&](Component&) { ++settingChanges; };
    app.OnMinimize = [&](Component&) { ++minimizes; };
    backend.onShellRestarted = [&] { ++shellRestarts; };
    SendMessageA(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"));
    EXPECT_EQ(settingChanges, 1);
    SendMessageA(window, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_EQ(shellRestarts, 1);
    // The taskbar button's commands are the application's Minimize and Restore.
    SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(minimizes, 1);
    EXPECT_TRUE(app.windowMinimized());
    SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(app.windowMinimized());
}

// The application window's state is the toolkit's: a minimise or restore the system did of its
// own reaches the application as the taskbar's commands.
TEST_F(Win32BackendTest, AMinimiseTheSystemDidOfItsOwnReachesTheApplication) {
    const HWND window = reinterpret_cast<HWND>(backend.applicationWindow());
    int minimizes = 0;
    int restores = 0;
    app.OnMinimize = [&](Component&) { ++minimizes; };
    app.OnRestore = [&](Component&) { ++restores; };
    ShowWindow(window, SW_MINIMIZE);
    settle();
    EXPECT_TRUE(app.windowMinimized());
    ShowWindow(window, SW_RESTORE);
    settle();
    EXPECT_FALSE(app.windowMinimized());
    EXPECT_EQ(minimizes, 1);
    EXPECT_EQ(restores, 1);
}

TEST_F(Win32BackendTest, MessageWindowsGetTheirMessagesDispatched) {
    std::vector<std::pair<std::uint32_t, std::intptr_t>> received;
    const WindowHandle window = app.allocateMessageWindow(
        [&](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) -> std::intptr_t {
            if (msg == 1025)
                received.emplace_back(msg, lParam);
            return 0;
        });
    ASSERT_NE(window, 0u);
    EXPECT_EQ(GetParent(reinterpret_cast<HWND>(window)), nullptr);
    ASSERT_TRUE(backend.postMessage(window, 1025, 0, WM_RBUTTONUP));
    settle();
    EXPECT_EQ(received, (std::vector<std::pair<std::uint32_t, std::intptr_t>>{{1025, 517}}));
    app.releaseMessageWindow(window);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(window)));
}

TEST_F(Win32BackendTest, IconsFromIconFilesOnly) {
    const Icon icon = app.loadIcon(programIconFile());
    EXPECT_NE(icon.Handle(), 0u);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(icon.Handle()), &info));
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 32);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    std::vector<std::uint8_t> truncated(programIconFile().begin(), programIconFile().begin() + 40);
    EXPECT_THROW(app.loadIcon(truncated), Error);
    EXPECT_THROW(app.loadIcon({'B', 'M', 0, 0, 0, 0}), Error);
}

} // namespace
} // namespace horavell
