// The end-to-end driver: starts Horavell-e2e.exe in a folder of its own, finds its windows,
// reads them and works them as a user would, through window messages, and checks the settings
// file and the clock's record of requests. Run under Wine by run_e2e.py, which provides the
// desktop and takes the screenshots the driver asks for.
//
//   E2eDriver.exe SCENARIO PROGRAM-FOLDER SHOTS-FOLDER
#include "core/DateTime.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// <commctrl.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int failures = 0;

void check(bool condition, const std::string& what) {
    std::printf("%s %s\n", condition ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!condition)
        ++failures;
}

// Aborts the scenario: the program is stopped by the caller.
struct Abort {
    std::string what;
};

void require(bool condition, const std::string& what) {
    check(condition, what);
    if (!condition)
        throw Abort{what};
}

std::string text(HWND window) {
    char buffer[1024] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 2000, &length);
    return std::string(buffer, length);
}

std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Waits up to `timeout` for `found` to give something.
template <class T>
T waitFor(const std::function<T()>& found, std::chrono::milliseconds timeout = 5000ms) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (T result = found())
            return result;
        if (Clock::now() > end)
            return T{};
        std::this_thread::sleep_for(50ms);
    }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5000ms) {
    return waitFor<bool>(condition, timeout);
}

struct WindowSearch {
    DWORD pid;
    std::string windowClass;
    bool hidden;
    std::vector<HWND> found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search.pid && className(window) == search.windowClass &&
        (search.hidden || IsWindowVisible(window)))
        search.found.push_back(window);
    return TRUE;
}

BOOL CALLBACK collectWindow(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// The window comes to show `expected`; the failure names what it shows instead.
void expectText(HWND window, const std::string& expected, const std::string& what) {
    const bool shown = waitUntil([&] { return text(window) == expected; });
    check(shown, shown ? what : what + ": '" + text(window) + "'");
}

class Program {
public:
    Program(const std::string& folder) : m_folder(folder) {
        const std::string exe = folder + "\\Horavell-e2e.exe";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        const auto started = Clock::now();
        require(CreateProcessA(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &m_process) != FALSE,
                "the program starts");
        // Visible, with its controls made: FindWindow can succeed while WM_CREATE still runs.
        const HWND main = mainForm();
        require(main != nullptr && waitUntil([&] { return controls(main).size() >= 9; }),
                "the main window shows with its controls");
        std::printf("start-up to the main window: %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               Clock::now() - started)
                                               .count()));
    }
    ~Program() {
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process.hProcess, 99);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }

    // The program's top-level windows of a class, the visible ones unless `hidden`.
    std::vector<HWND> windows(const std::string& windowClass, bool hidden = false) const {
        WindowSearch search{m_process.dwProcessId, windowClass, hidden, {}};
        EnumWindows(&matchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND form(const std::string& captionPrefix, std::chrono::milliseconds timeout = 5000ms) const {
        return waitFor<HWND>(
            [&]() -> HWND {
                for (HWND window : windows("HoravellForm"))
                    if (startsWith(text(window), captionPrefix))
                        return window;
                return nullptr;
            },
            timeout);
    }
    HWND mainForm() const { return form("Horavell", 10000ms); }
    HWND hiddenMainForm() const {
        for (HWND window : windows("HoravellForm", true))
            if (startsWith(text(window), "Horavell") && !startsWith(text(window), "Horavell - A") &&
                !startsWith(text(window), "Horavell - C"))
                return window;
        return nullptr;
    }
    HWND applicationWindow() const {
        const std::vector<HWND> found = windows("HoravellApplication", true);
        return found.empty() ? nullptr : found.front();
    }
    HWND messageBox() const {
        return waitFor<HWND>([&]() -> HWND {
            const std::vector<HWND> found = windows("#32770");
            return found.empty() ? nullptr : found.front();
        });
    }
    // The tray icon's callback window. Looked for again for a while: a walk through the
    // message-only windows ends early when the one it stands on is destroyed meanwhile.
    HWND trayWindow() const {
        return waitFor<HWND>([&]() -> HWND {
            for (HWND window = nullptr;
                 (window = FindWindowExA(HWND_MESSAGE, window, "HoravellMessage", nullptr));) {
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                if (pid == m_process.dwProcessId)
                    return window;
            }
            return nullptr;
        });
    }

    // Whether the program still runs; when not, the failure says how it ended.
    std::string state() const {
        DWORD code = 0;
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
            return "running";
        GetExitCodeProcess(m_process.hProcess, &code);
        char ended[48] = {};
        std::snprintf(ended, sizeof ended, "ended with 0x%08lx", static_cast<unsigned long>(code));
        return ended;
    }

    // Every window inside `parent`, at any depth.
    static std::vector<HWND> controls(HWND parent) {
        std::vector<HWND> found;
        EnumChildWindows(parent, &collectWindow, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // The controls of a class inside `parent`, from left to right.
    static std::vector<HWND> controlsOf(HWND parent, const std::string& windowClass) {
        std::vector<HWND> found;
        for (HWND window : controls(parent))
            if (className(window) == windowClass)
                found.push_back(window);
        std::sort(found.begin(), found.end(), [](HWND a, HWND b) {
            RECT ra{}, rb{};
            GetWindowRect(a, &ra);
            GetWindowRect(b, &rb);
            return ra.left < rb.left;
        });
        return found;
    }
    static HWND control(HWND parent, const std::string& windowClass,
                        const std::string& textPrefix = {}) {
        for (HWND window : controls(parent))
            if (className(window) == windowClass && startsWith(text(window), textPrefix))
                return window;
        return nullptr;
    }

    bool exited(std::chrono::milliseconds timeout, DWORD& code) const {
        if (WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(timeout.count())) !=
            WAIT_OBJECT_0)
            return false;
        GetExitCodeProcess(m_process.hProcess, &code);
        return true;
    }

    std::string file(const char* name) const { return m_folder + "\\" + name; }

private:
    std::string m_folder;
    PROCESS_INFORMATION m_process{};
};

// The active window and the focus of the thread that owns `window`.
struct GuiState {
    HWND active;
    HWND focus;
};

GuiState guiState(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return {};
    return {info.hwndActive, info.hwndFocus};
}

// ---- what a user does ----

void click(HWND button) {
    // Posted: a click that opens a modal window returns only when it closes.
    PostMessageA(button, BM_CLICK, 0, 0);
}

void pressKey(HWND window, UINT key) {
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

void type(HWND window, const std::string& characters) {
    for (const char ch : characters)
        PostMessageA(window, WM_CHAR, static_cast<unsigned char>(ch), 1);
}

// Drags the slider's thumb to `position` and lets it go there.
void moveSlider(HWND bar, int position) {
    SendMessageA(bar, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
    PostMessageA(GetParent(bar), WM_HSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)),
                 reinterpret_cast<LPARAM>(bar));
    PostMessageA(GetParent(bar), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                 reinterpret_cast<LPARAM>(bar));
}

// ---- screenshots, taken by run_e2e.py ----

std::string shotsFolder;

// Asks for a screenshot of the window and waits until it is taken. `samples` are points of the
// window (x, y from its top-left corner) and the colour expected there; `trayIcons` is the
// number of icons that must then be docked in the tray host, -1 for any. A screenshot of the
// desktop window is of the whole screen, which need not show much.
// Two points of a screenshot that must show one colour: x, y of each.
using SameColour = std::array<int, 4>;

void screenshot(const std::string& name, HWND window,
                const std::vector<std::tuple<int, int, COLORREF>>& samples = {}, int trayIcons = -1,
                const std::vector<SameColour>& same = {}) {
    RECT rect{};
    GetWindowRect(window, &rect);
    {
        std::ofstream request(shotsFolder + "\\" + name + ".request.tmp");
        request << rect.left << ' ' << rect.top << ' ' << rect.right - rect.left << ' '
                << rect.bottom - rect.top << '\n';
        for (const auto& [x, y, color] : samples) {
            char hex[8] = {};
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", GetRValue(color), GetGValue(color),
                          GetBValue(color));
            request << x << ' ' << y << ' ' << hex << '\n';
        }
        for (const auto& [x1, y1, x2, y2] : same)
            request << "same " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << '\n';
        if (window == GetDesktopWindow())
            request << "desktop\n";
        if (trayIcons >= 0)
            request << "tray-icons " << trayIcons << '\n';
    }
    MoveFileA((shotsFolder + "\\" + name + ".request.tmp").c_str(),
              (shotsFolder + "\\" + name + ".request").c_str());
    const std::string done = shotsFolder + "\\" + name + ".done";
    check(waitUntil([&] { return GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; },
                    15000ms),
          "screenshot " + name + " taken");
}

// Right-clicks the tray icon and chooses the item of that mnemonic from the menu; a screenshot
// of the menu when `shot` names it.
void chooseFromTrayMenu(const Program& program, char mnemonic, const std::string& shot = {}) {
    const HWND tray = program.trayWindow();
    require(tray != nullptr, "the tray icon has its callback window" +
                                 (tray ? std::string() : " (the program " + program.state() + ")"));
    PostMessageA(tray, 1025, 0, WM_RBUTTONUP);
    const HWND menu = waitFor<HWND>([&]() -> HWND {
        HWND found = FindWindowA("#32768", nullptr);
        return found && IsWindowVisible(found) ? found : nullptr;
    });
    require(menu != nullptr, std::string("the tray menu opens for '") + mnemonic + "'");
    if (!shot.empty())
        screenshot(shot, menu, {}, 1);
    PostMessageA(menu, WM_CHAR, static_cast<WPARAM>(mnemonic), 1);
    check(waitUntil([&] { return !IsWindowVisible(menu); }), "the menu closes");
}

// The hints the program's tooltip windows hold.
int hintCount(const Program& program) {
    int count = 0;
    for (HWND tips : program.windows("tooltips_class32", true))
        count += static_cast<int>(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0));
    return count;
}

// ---- the files ----

std::map<std::string, std::string> iniSection(const std::string& path, const char* section) {
    std::map<std::string, std::string> values;
    char buffer[4096] = {};
    const DWORD length = GetPrivateProfileSectionA(section, buffer, sizeof buffer, path.c_str());
    for (const char* entry = buffer; entry < buffer + length && *entry;
         entry += strlen(entry) + 1) {
        const std::string line = entry;
        const auto equals = line.find('=');
        values[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    return values;
}

void writeIni(const std::string& path, const char* section, const char* key,
              const std::string& value) {
    WritePrivateProfileStringA(section, key, value.c_str(), path.c_str());
}

std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> result;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        result.push_back(line);
    return result;
}

// Milliseconds between two "yyyy-mm-dd hh:mm:ss.mmm" times of the clock's record.
long long msBetween(const std::string& from, const std::string& to) {
    const auto ms = [](const std::string& t) {
        int year, month, day, hour, minute, second, milli;
        std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour, &minute, &second,
                    &milli);
        const long long days =
            horavell::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
        return ((days * 24 + hour) * 60 + minute) * 60'000LL + second * 1000LL + milli;
    };
    return ms(to) - ms(from);
}

std::string localNowSerial(double daysBefore) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const horavell::SystemTime local{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                                     now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
    char text[64] = {};
    std::snprintf(text, sizeof text, "%.10f", horavell::systemTimeToDateTime(local) - daysBefore);
    return text;
}

// ---- the scenarios ----

const char* const usualSpeed = "Your computer's time will run at its usual speed.";
constexpr char postFailed[] = "Unable to post time - pls contact Wexmoor Software.";

COLORREF panelSample() {
    return GetSysColor(COLOR_ACTIVECAPTION);
}

// The main window's buttons that have neither the focus nor the default outline (Cancel, Reset,
// Calibrate) look like one row: the same colours on their borders and just inside them.
std::vector<SameColour> buttonRowSamples(HWND main) {
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    RECT frame{};
    GetWindowRect(main, &frame);
    const int dx = origin.x - frame.left;
    const int dy = origin.y - frame.top;
    // Left, top and width of each button in the client area (96 dots per inch).
    const std::array<std::array<int, 3>, 3> buttons{{{84, 80, 85}, {228, 80, 91}, {324, 80, 97}}};
    std::vector<SameColour> same;
    for (std::size_t i = 1; i < buttons.size(); ++i)
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {0, 0}, {0, 12}, {1, 12}, {3, 12}, {10, 0}, {10, 2}, {10, 24}, {-1, 12}}) {
            const auto& [left0, top0, width0] = buttons[0];
            const auto& [left, top, width] = buttons[i];
            same.push_back({dx + left0 + (x < 0 ? width0 + x : x), dy + top0 + y,
                            dx + left + (x < 0 ? width + x : x), dy + top + y});
        }
    return same;
}

// A first run without a settings file: every window, the slider, the calibration, the tray
// menu's items, and the settings the Exit saves.
void firstRun(const std::string& folder) {
    Program program(folder);
    const HWND main = program.mainForm();
    RECT client{};
    GetClientRect(main, &client);
    check(client.right == 424 && client.bottom == 108,
          "the main window's client area is 424 x 108");
    const HWND sentence = Program::control(main, "Static", "Your computer");
    require(sentence != nullptr, "the sentence under the slider is there");
    check(text(sentence) == usualSpeed, "the sentence reads the usual speed");
    check(Program::control(main, "Static", "Slower") && Program::control(main, "Static", "Faster"),
          "the slider's ends are labelled Slower and Faster");
    const bool clockShown = waitUntil([&] {
        const std::string caption = text(main);
        return startsWith(caption, "Horavell - ") && caption.back() == ' ' && caption.size() > 15;
    });
    check(clockShown, "the caption shows the time and ends in a blank: '" + text(main) + "'");
    const std::string first = text(main);
    check(waitUntil([&] { return text(main) != first; }, 3000ms), "the caption clock runs");
    screenshot("main", main, {{20, 40, panelSample()}, {410, 60, panelSample()}}, -1,
               buttonRowSamples(main));

    const HWND bar = Program::control(main, "ScrollBar");
    require(bar != nullptr, "the slider is there");
    moveSlider(bar, 100);
    expectText(sentence, "Your computer's time will run 0.0083% faster than usual.",
               "the slider at 100 reads 0.0083% faster");
    check(hintCount(program) == 5, "the main window's five controls have hints");
    const std::vector<HWND> tips = program.windows("tooltips_class32", true);
    check(!tips.empty() &&
              static_cast<COLORREF>(SendMessageA(tips.front(), TTM_GETTIPBKCOLOR, 0, 0)) ==
                  GetSysColor(COLOR_WINDOW) &&
              SendMessageA(tips.front(), TTM_GETDELAYTIME, TTDT_INITIAL, 0) == 1200,
          "hints show on the window colour after 1200 ms");

    moveSlider(bar, -69);
    expectText(sentence, "Your computer's time will run 0.0058% slower than usual.",
               "the slider at -69 reads 0.0058% slower");

    click(Program::control(main, "Button", "C&alibrate"));
    const HWND calibration = program.form("Horavell - Calibration");
    require(calibration != nullptr, "Calibrate opens the calibration dialog");
    check(!IsWindowEnabled(main), "the main window waits while the dialog is open");
    RECT place{};
    GetWindowRect(calibration, &place);
    GetClientRect(calibration, &client);
    check(place.left == 208 && place.top == 125, "the dialog stands at 208, 125");
    check(client.right == 436 && client.bottom == 79, "the dialog's client area is 436 x 79");
    const std::vector<HWND> fields = Program::controlsOf(calibration, "Edit");
    require(fields.size() == 2, "the dialog has its two fields");
    const HWND drift = fields.front();
    check(text(fields.back()) == "1", "the period field shows 1");
    check(text(drift) == "0", "the drift field shows 0: '" + text(drift) + "'");
    screenshot("calibration", calibration);
    type(drift, "x-3.6");
    check(waitUntil([&] { return text(drift) == "36"; }),
          "the drift field takes only digits: '" + text(drift) + "'");
    pressKey(drift, VK_RETURN);
    check(waitUntil([&] { return !IsWindow(calibration) || !IsWindowVisible(calibration); }),
          "Enter closes the dialog");
    expectText(sentence, "Your computer's time will run 0.0417% faster than usual.",
               "loses 36 seconds a day puts the slider at 500");
    check(waitUntil([&] { return IsWindowEnabled(main) != FALSE; }), "the main window is back");
    check(waitUntil([&] {
              const GuiState state = guiState(main);
              return state.active == main &&
                     state.focus == Program::control(main, "Button", "C&alibrate");
          }),
          "the main window is active again, the focus on Calibrate");

    click(Program::control(main, "Button", "&OK"));
    check(waitUntil([&] { return !IsWindowVisible(main); }), "OK hides the main window");
    check(waitUntil([&] { return !IsWindowVisible(program.applicationWindow()); }),
          "and the program leaves the taskbar");

    chooseFromTrayMenu(program, 'a', "menu");
    const HWND about = program.form("Horavell - About");
    require(about != nullptr, "About opens the About box");
    GetClientRect(about, &client);
    check(client.right == 251 && client.bottom == 273, "the About box's client area is 251 x 273");
    check(Program::control(about, "Static", "V e r s i o n  1 . 0 0") != nullptr,
          "the About box shows the version");
    check(program.trayWindow() != nullptr && !IsWindowVisible(main),
          "the main window stays hidden behind the About box");
    screenshot("about", about);
    pressKey(Program::control(about, "Button", "&OK"), VK_ESCAPE);
    check(waitUntil([&] { return !IsWindow(about) || !IsWindowVisible(about); }),
          "Esc closes the About box");

    // The shell loses the icon (as when Explorer ends) and starts afresh: the icon comes back.
    NOTIFYICONDATAA icon{};
    icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
    icon.hWnd = program.trayWindow();
    check(icon.hWnd != nullptr, "the icon's window is there to be dropped");
    // Whether the shell dropped it is what the screenshot's count of docked icons says: the call's
    // own answer was seen FALSE once on a busy machine (cause not found).
    Shell_NotifyIconA(NIM_DELETE, &icon);
    screenshot("tray-lost", GetDesktopWindow(), {}, 0);
    SendMessageA(program.applicationWindow(), RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    screenshot("tray-restarted", GetDesktopWindow(), {}, 1);

    chooseFromTrayMenu(program, 't');
    check(waitUntil([&] { return IsWindowVisible(main) != FALSE; }),
          "Tweak brings the window back");
    check(text(sentence) == "Your computer's time will run 0.0417% faster than usual.",
          "with the rate in force on the slider");
    click(Program::control(main, "Button", "&Cancel"));
    check(waitUntil([&] { return !IsWindowVisible(main); }), "Cancel hides the window");

    chooseFromTrayMenu(program, 'd');
    check(waitUntil([&] { return hintCount(program) == 0; }),
          "Display Hints off takes the hints away");
    chooseFromTrayMenu(program, 'e');
    DWORD code = 1;
    check(program.exited(5000ms, code) && code == 0, "Exit ends the program with code 0");

    const std::string ini = program.file("Horavell.ini");
    auto values = iniSection(ini, "DateTime");
    check(values["Tweak millisecs"] == "500" && !values.count("Last date/time"),
          "the rate in force is saved, no posting recorded");
    values = iniSection(ini, "Calib. Dlg");
    check(values["Loses/Gains"] == "1" && values["Drift"] == "36" && values["Secs/Mins"] == "1" &&
              values["Period"] == "1" && values["Days/Weeks"] == "1",
          "the calibration is saved");
    values = iniSection(ini, "Options");
    check(values["Auto Closedown"] == "0" && values["Minimize on Run"] == "0" &&
              values["Display Hints"] == "0",
          "the options are saved, Display Hints switched off");
    check(lines(program.file("Horavell-e2e-clock.log")).empty(), "the clock was not set");
}

// The first tick of a run 20 minutes after the system started catches up the postings missed
// since the one a day ago; the posting is recorded.
void catchUp(const std::string& folder) {
    const std::string ini = folder + "\\Horavell.ini";
    const std::string lastPosting = localNowSerial(1.0);
    writeIni(ini, "DateTime", "Tweak millisecs", "100");
    writeIni(ini, "DateTime", "Last date/time", lastPosting);
    writeIni(folder + "\\Horavell-e2e-clock.ini", "Clock", "Tick", "1199000");
    Program program(folder);
    const std::string log = program.file("Horavell-e2e-clock.log");
    check(waitUntil([&] { return !lines(log).empty(); }, 5000ms), "the first tick posts");
    const std::vector<std::string> requests = lines(log);
    if (!requests.empty()) {
        const std::string& request = requests.front();
        const long long moved = msBetween(request.substr(0, 23), request.substr(27, 23));
        check(moved == 7200, "72 intervals of 100 ms are added: " + std::to_string(moved) + " ms");
    }
    check(waitUntil([&] { return iniSection(ini, "DateTime")["Last date/time"] != lastPosting; }),
          "the posting's time is recorded");
    const HWND main = program.mainForm();
    const HWND sentence = Program::control(main, "Static", "Your computer");
    require(sentence != nullptr, "the sentence under the slider is there");
    expectText(sentence, "Your computer's time will run 0.0083% faster than usual.",
               "the stored rate is on the slider");
    // Alt+R, the Reset button's mnemonic.
    PostMessageA(main, WM_SYSKEYDOWN, 'R', 0x20000001);
    PostMessageA(main, WM_SYSKEYUP, 'R', 0xE0000001);
    expectText(sentence, usualSpeed, "Alt+R resets the slider");
    PostMessageA(main, WM_CLOSE, 0, 0);
    DWORD code = 1;
    check(program.exited(5000ms, code) && code == 0, "the close box ends the program");
    check(iniSection(ini, "Calib. Dlg")["Period"] == "1" &&
              iniSection(ini, "DateTime")["Tweak millisecs"] == "100",
          "the close saved the settings, the rate in force unchanged by the reset slider");
}

// A PC that runs from 07:00 to 23:00 and is off overnight and for the weekend, its clock losing
// 1 s a day while running and 2 s a day while off: checks at 08:00 and 22:00 over two weeks in
// the settings file, with the time off up to each, which measure the rate while off (27.78 ms per
// interval), and the last posting at 22:50 the evening before. Started two minutes after the
// boot, the first tick makes up the 8 h 10 min off at that rate and the two minutes at the rate
// in force: 27.78 x 24.5 + 13.89 x 0.1 = 682 ms.
void nightsOff(const std::string& folder) {
    const std::string ini = folder + "\\Horavell.ini";
    const double boot = std::stod(localNowSerial(120.0 / 86400));
    const auto real = [](double value) {
        char text[64] = {};
        std::snprintf(text, sizeof text, "%.10f", value);
        return std::string(text);
    };
    writeIni(ini, "DateTime", "Tweak millisecs", real(1000.0 / 72));
    writeIni(ini, "DateTime", "Last date/time", real(boot - (8 * 60 + 10) / 1440.0));
    int number = 0;
    double offHours = 0.0;
    for (int day = 0; day < 14; ++day) {
        if (day == 5 || day == 6) { // the weekend: off all day
            offHours += 24;
            continue;
        }
        for (const int hour : {8, 22}) {
            const double trueHours = day * 24 + hour;
            const double runHours = trueHours - 7 - offHours;
            const double aheadMs = std::round(-(1000 * runHours + 2000 * offHours) / 24);
            const double trueSerial = boot - (14 * 24 - trueHours) / 24;
            const std::string check = "Check " + std::to_string(++number) + " ";
            writeIni(ini, "Time checks", (check + "PC time").c_str(),
                     real(trueSerial + aheadMs / 86'400'000));
            writeIni(ini, "Time checks", (check + "true time").c_str(), real(trueSerial));
            writeIni(ini, "Time checks", (check + "posted millisecs").c_str(), "0");
            writeIni(ini, "Time checks", (check + "off millisecs").c_str(),
                     real(offHours * 3'600'000));
        }
        offHours += 8;
    }
    const double offMs = (offHours - 8) * 3'600'000; // up to the last check
    writeIni(ini, "Time checks", "Count", std::to_string(number));
    writeIni(ini, "Time checks", "Posted millisecs", "0");
    writeIni(ini, "Time checks", "Off millisecs", real(offMs));
    writeIni(ini, "Time checks", "Off posted millisecs", real(offMs / 1'200'000 * 2000 / 72));
    writeIni(folder + "\\Horavell-e2e-clock.ini", "Clock", "Tick", "120000");
    Program program(folder);
    const std::string log = program.file("Horavell-e2e-clock.log");
    check(waitUntil([&] { return !lines(log).empty(); }, 5000ms),
          "the first tick posts, two minutes after the boot");
    const std::vector<std::string> requests = lines(log);
    if (!requests.empty()) {
        const std::string& request = requests.front();
        const long long moved = msBetween(request.substr(0, 23), request.substr(27, 23));
        check(moved >= 677 && moved <= 687,
              "the night is made up at the rate while off: " + std::to_string(moved) + " ms");
    }
    // The settings are saved after the clock has taken the posting.
    check(waitUntil([&] {
              const std::string recorded = iniSection(ini, "Time checks")["Off millisecs"];
              return std::abs(std::atof(recorded.c_str()) - offMs - (8 * 60 + 10) * 60'000.0) <
                     30'000;
          }),
          "the night counts as time off for the checks");
    PostMessageA(program.mainForm(), WM_CLOSE, 0, 0);
    DWORD code = 1;
    check(program.exited(5000ms, code) && code == 0, "the close box ends the program");
}

// The true time typed into the time-check field for a moment a few seconds on, and Note pressed
// at that moment of the system's clock; the program's readings then lie the recording clock's
// Ahead from it.
void noteTrueTime(HWND field, HWND note) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME file{};
    SystemTimeToFileTime(&now, &file);
    ULARGE_INTEGER moment{};
    moment.LowPart = file.dwLowDateTime;
    moment.HighPart = file.dwHighDateTime;
    moment.QuadPart = (moment.QuadPart / 10'000'000 + 3) * 10'000'000; // 3 s on, on a second
    file.dwLowDateTime = moment.LowPart;
    file.dwHighDateTime = moment.HighPart;
    SYSTEMTIME target{};
    FileTimeToSystemTime(&file, &target);
    char typed[16] = {};
    std::snprintf(typed, sizeof typed, "%02u:%02u:%02u", target.wHour, target.wMinute,
                  target.wSecond);
    // A click into the field, which stops it running and selects its text: the typing replaces
    // it.
    PostMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    type(field, typed);
    const bool typedOver = waitUntil([&] { return text(field) == typed; });
    check(typedOver, std::string("typed ") + typed + ", the field reads '" + text(field) + "'");
    waitUntil(
        [&] {
            SYSTEMTIME local{};
            GetLocalTime(&local);
            FILETIME localFile{};
            SystemTimeToFileTime(&local, &localFile);
            return CompareFileTime(&localFile, &file) >= 0;
        },
        6000ms);
    click(note);
}

// Two time checks two days apart on a PC whose clock loses a second a day, its readings moved by
// the recording clock; the rate they give, used, put in force with OK and saved exactly.
void timeChecks(const std::string& folder) {
    const std::string ini = folder + "\\Horavell.ini";
    const std::string clockIni = folder + "\\Horavell-e2e-clock.ini";
    writeIni(clockIni, "Clock", "Tick", "300000");
    writeIni(clockIni, "Clock", "Ahead", "-172800000");
    Program program(folder);
    const HWND main = program.mainForm();
    click(Program::control(main, "Button", "C&alibrate"));
    const HWND calibration = program.form("Horavell - Calibration");
    require(calibration != nullptr, "Calibrate opens the calibration dialog");
    const HWND button = Program::control(calibration, "Button", "&Time checks...");
    require(button != nullptr, "the calibration dialog has its time-check button");
    RECT place{};
    GetWindowRect(button, &place);
    POINT corner{place.left, place.top};
    ScreenToClient(calibration, &corner);
    check(corner.x == 172 && corner.y == 52 && place.right - place.left == 97,
          "the time-check button stands right of Cancel");
    screenshot("calibration-with-time-checks", calibration);
    click(button);
    const HWND checks = program.form("Horavell - Time checks");
    require(checks != nullptr, "the button opens the time-check dialog");
    RECT client{};
    GetClientRect(checks, &client);
    check(client.right == 436 && client.bottom == 424,
          "the time-check dialog's client area is 436 x 424");
    // The PC time's field, right of the server's.
    const HWND field = Program::controlsOf(checks, "Edit").back();
    const HWND note = Program::control(checks, "Button", "&Note");
    const HWND list = Program::control(checks, "ListBox");
    require(field && note && list, "the dialog has its field, Note and the list");
    const std::string shown = text(field);
    check(waitUntil([&] { return text(field) != shown; }, 3000ms), "the PC time runs");

    noteTrueTime(field, note);
    check(waitUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 1; }),
          "Note puts the check in the list");
    writeIni(clockIni, "Clock", "Ahead", "-2000"); // two days on, 2 s lost
    noteTrueTime(field, note);
    check(waitUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 2; }),
          "the second check is in the list");
    const HWND result = Program::control(checks, "Static", "Without correction");
    require(result != nullptr, "the sentence tells the drift");
    check(startsWith(text(result), "Without correction your computer's clock loses 1.0") ||
              startsWith(text(result), "Without correction your computer's clock loses 0.9"),
          "a second a day lost: '" + text(result) + "'");
    screenshot("time-checks", checks);

    click(Program::control(checks, "Button", "&Use this rate"));
    check(waitUntil([&] { return !IsWindow(checks) && !IsWindow(calibration); }),
          "Use this rate closes both dialogs");
    const HWND sentence = Program::control(main, "Static", "With OK, your computer");
    require(sentence != nullptr, "the main window says that OK puts the rate in force");
    // About 13.9 ms; the typing's timing moves the last digit.
    check(waitUntil([&] {
              const std::string reading = text(sentence);
              return startsWith(reading, "With OK, your computer's time will run 0.001") &&
                     reading.find("% faster than usual.") != std::string::npos;
          }),
          "the rate is on the slider: '" + text(sentence) + "'");
    screenshot("main-measured-rate", main);
    click(Program::control(main, "Button", "&OK"));
    check(waitUntil([&] { return !IsWindowVisible(main); }), "OK hides the main window");
    // The calibration dialog, opened again, shows the drift of that rate, and its OK leaves the
    // rate as it is.
    chooseFromTrayMenu(program, 't');
    check(waitUntil([&] { return IsWindowVisible(main) != FALSE; }), "Tweak... shows the window");
    click(Program::control(main, "Button", "C&alibrate"));
    const HWND again = program.form("Horavell - Calibration");
    require(again != nullptr, "Calibrate opens the calibration dialog again");
    const std::vector<HWND> fields = Program::controlsOf(again, "Edit");
    require(fields.size() == 2, "the calibration dialog has its two fields");
    const double shownMsADay = std::atof(text(fields[0]).c_str()) * 1000 /
                               std::max(1.0, std::atof(text(fields[1]).c_str()));
    const std::string shownDrift = text(fields[0]) + " s every " + text(fields[1]) + " days";
    screenshot("calibration-measured-rate", again);
    click(Program::control(again, "Button", "&OK"));
    check(waitUntil([&] { return !IsWindow(again); }), "OK closes the calibration dialog");
    click(Program::control(main, "Button", "&OK"));
    check(waitUntil([&] { return !IsWindowVisible(main); }), "OK hides the main window");
    chooseFromTrayMenu(program, 'e');
    DWORD code = 1;
    check(program.exited(5000ms, code) && code == 0, "Exit ends the program");
    const double rate = std::atof(iniSection(ini, "DateTime")["Tweak millisecs"].c_str());
    check(rate > 13.5 && rate < 14.3 && rate != 14.0,
          "the exact rate is saved: " + iniSection(ini, "DateTime")["Tweak millisecs"]);
    check(iniSection(ini, "Time checks")["Count"] == "2", "both checks are saved");
    check(std::abs(shownMsADay - rate * 72) <= 7.2,
          "the calibration showed its drift: " + shownDrift);
    check(iniSection(ini, "Calib. Dlg")["Drift"] + " s every " +
                  iniSection(ini, "Calib. Dlg")["Period"] + " days" ==
              shownDrift,
          "and its OK kept the entries it showed");
}

// The width of `line` in the list's font, and the width the list has for a line beside the
// scroll bar that more checks than it shows bring (it shows no horizontal one, so a longer line
// is cut off).
struct LineFit {
    long width;
    long room;
};
LineFit fitInTheList(HWND list, const std::wstring& line) {
    HDC dc = GetDC(list);
    const HGDIOBJ before =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
    SelectObject(dc, before);
    ReleaseDC(list, dc);
    RECT client{};
    GetClientRect(list, &client);
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    const bool barShown = GetScrollBarInfo(list, static_cast<LONG>(OBJID_VSCROLL), &bar) &&
                          (bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0;
    const long room = client.right - (barShown ? 0 : GetSystemMetrics(SM_CXVSCROLL));
    return {extent.cx, room};
}

// Types `server` over the server field's text and asks for a check with the dialog's button.
void checkWithServer(HWND checks, const std::string& server) {
    const HWND field = Program::controlsOf(checks, "Edit").front(); // left of the PC time's
    PostMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageA(field, EM_SETSEL, 0, -1);
    type(field, server);
    check(waitUntil([&] { return text(field) == server; }), "typed " + server);
    click(Program::control(checks, "Button", "Check with a &time server"));
}

// A line of the list, its characters beyond ASCII as '?'. Read in UTF-16, the list's own form:
// under Wine, LB_GETTEXT's ANSI form gave the first character alone.
std::string listLine(HWND list, int index) {
    wchar_t line[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line));
    std::string narrow;
    for (const wchar_t* c = line; *c; ++c)
        narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    return narrow;
}

// Checks with the fake time servers that run_e2e.py started on the loopback (their addresses in
// "time-servers.ini"), beside three hand checks days apart: a good server 2.5 s ahead gives a
// check marked in the list and kept with its server and uncertainty; a kiss-o'-death is a
// message and no check. Nothing asks the clock to move.
void timeServer(const std::string& folder) {
    const std::string ini = folder + "\\Horavell.ini";
    const std::string clockLog = folder + "\\Horavell-e2e-clock.log";
    const std::string servers = folder + "\\time-servers.ini";
    const auto server = [&](const char* name) {
        char address[64] = {};
        GetPrivateProfileStringA("Servers", name, "", address, sizeof address, servers.c_str());
        return std::string(address);
    };
    writeIni(folder + "\\Horavell-e2e-clock.ini", "Clock", "Tick", "300000");
    writeIni(ini, "DateTime", "Tweak millisecs", "100");
    writeIni(ini, "DateTime", "Last date/time", localNowSerial(0));
    // The PC behind by these seconds so many days ago.
    const std::array<std::pair<double, double>, 3> handChecks{{{6, 0.5}, {3, 1.5}, {1, 2.2}}};
    for (std::size_t i = 0; i < handChecks.size(); ++i) {
        const std::string trueTime = localNowSerial(handChecks[i].first);
        char pcTime[64] = {};
        std::snprintf(pcTime, sizeof pcTime, "%.10f",
                      std::atof(trueTime.c_str()) - handChecks[i].second / 86400);
        const std::string key = "Check " + std::to_string(i + 1);
        writeIni(ini, "Time checks", (key + " PC time").c_str(), pcTime);
        writeIni(ini, "Time checks", (key + " true time").c_str(), trueTime);
        writeIni(ini, "Time checks", (key + " posted millisecs").c_str(), "0");
    }
    writeIni(ini, "Time checks", "Count", "3");
    writeIni(ini, "Time checks", "Posted millisecs", "0");
    Program program(folder);
    const std::size_t moves = lines(clockLog).size();
    click(Program::control(program.mainForm(), "Button", "C&alibrate"));
    const HWND calibration = program.form("Horavell - Calibration");
    require(calibration != nullptr, "Calibrate opens the calibration dialog");
    click(Program::control(calibration, "Button", "&Time checks..."));
    const HWND checks = program.form("Horavell - Time checks");
    require(checks != nullptr, "the button opens the time-check dialog");
    const HWND list = Program::control(checks, "ListBox");
    require(list && Program::controlsOf(checks, "Edit").size() == 2,
            "the dialog has its list, the PC time's field and the server's");

    const std::string good = server("good");
    checkWithServer(checks, good);
    check(waitUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 4; }),
          "the server's check is in the list");
    check(listLine(list, 3).find("   server") != std::string::npos &&
              listLine(list, 2).find("   server") == std::string::npos,
          "the list marks it as the time server's: '" + listLine(list, 3) + "'");
    wchar_t serverLine[256] = {};
    SendMessageW(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(serverLine));
    // The widest such line: 12-hour times of two-digit hours, an offset of two digits.
    const std::wstring widest = L"2026-12-21   12:58:58.8 PM   12:59:08.8 PM   -10.0 s   server";
    for (const std::wstring& line : {std::wstring(serverLine), widest}) {
        const LineFit fit = fitInTheList(list, line);
        check(fit.width <= fit.room,
              "the mark shows in full beside a scroll bar: " + std::to_string(fit.width) + " of " +
                  std::to_string(fit.room) + " pixels");
    }
    screenshot("time-checks-server", checks);
    std::map<std::string, std::string> saved = iniSection(ini, "Time checks");
    check(saved["Count"] == "4" && saved["Check 4 server"] == good && saved["Server"] == good,
          "it is kept with its server, and the server for the next time");
    const double errorMs = std::atof(saved["Check 4 error millisecs"].c_str());
    check(errorMs > 3.8 && errorMs < 50,
          "with its uncertainty: " + saved["Check 4 error millisecs"] + " ms");
    const double aheadMs = (std::atof(saved["Check 4 true time"].c_str()) -
                            std::atof(saved["Check 4 PC time"].c_str())) *
                           86'400'000;
    check(aheadMs > 2480 && aheadMs < 2520,
          "the server's time is 2.5 s ahead: " + std::to_string(aheadMs) + " ms");

    const std::string kiss = server("kiss");
    checkWithServer(checks, kiss);
    const HWND box = program.messageBox();
    require(box != nullptr, "a refusing server is a message box");
    const HWND message = Program::control(box, "Static", "The time server");
    check(message && text(message) ==
                         "The time server " + kiss + " refuses to serve this computer now (RATE).",
          "which says the server refuses: '" + (message ? text(message) : "") + "'");
    screenshot("time-server-kiss", box);
    click(Program::control(box, "Button", "OK"));
    check(waitUntil([&] { return !IsWindow(box); }), "OK closes the message box");
    check(SendMessageA(list, LB_GETCOUNT, 0, 0) == 4 &&
              iniSection(ini, "Time checks")["Count"] == "4",
          "and no check is noted");
    check(lines(clockLog).size() == moves, "the clock was not asked to move");
}

// A clock that cannot be set: the message, nothing recorded, and the session's end halts the
// program.
void refusedAndSessionEnd(const std::string& folder) {
    const std::string ini = folder + "\\Horavell.ini";
    writeIni(folder + "\\Horavell-e2e-clock.ini", "Clock", "Tick", "1199000");
    writeIni(folder + "\\Horavell-e2e-clock.ini", "Clock", "Refuse", "1");
    // An hour of catch-up at a rate to post: a move of nothing would ask nothing of the clock.
    writeIni(ini, "DateTime", "Last date/time", localNowSerial(1.0 / 24));
    writeIni(ini, "DateTime", "Tweak millisecs", "100");
    Program program(folder);
    const HWND box = program.messageBox();
    require(box != nullptr, "a failed posting shows a message box");
    const HWND message = Program::control(box, "Static", "Unable");
    check(text(box) == "Horavell" && message && startsWith(text(message), postFailed),
          "titled Horavell, with the failure's message");
    check(message &&
              text(message).find("lacks the right to change the system time") !=
                  std::string::npos &&
              text(message).find("\"Setting the clock on Windows\"") != std::string::npos,
          "which says the account lacks the right and where the manual explains it");
    screenshot("message", box);
    const HWND main = program.mainForm();
    const std::string caption = text(main);
    check(waitUntil([&] { return text(main) != caption; }, 3000ms),
          "the caption clock goes on while the box is open");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    check(waitUntil([&] { return !IsWindow(box); }), "OK closes the box");
    check(waitUntil([&] {
              const GuiState state = guiState(main);
              return state.active == main && state.focus == Program::control(main, "Button", "&OK");
          }),
          "the main window is active again, the focus on OK");
    check(!iniSection(ini, "Calib. Dlg").count("Period"), "nothing was saved yet");

    const HWND app = program.applicationWindow();
    check(SendMessageA(app, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != 0,
          "the program agrees to the end of the session");
    SendMessageA(app, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    DWORD code = 1;
    check(program.exited(5000ms, code) && code == 0, "the end of the session ends the program");
    // The program saves what it can at the session's end, and shows nothing.
    check(iniSection(ini, "DateTime")["Tweak millisecs"] == "100" &&
              iniSection(ini, "Calib. Dlg")["Period"] == "1",
          "saving the settings on the way");
}

// Minimize on Run: the window shows for the first second, then the program goes to the tray.
void minimizeOnRun(const std::string& folder) {
    const std::string ini = folder + "\\Horavell.ini";
    writeIni(ini, "Options", "Minimize on Run", "1");
    Program program(folder);
    const HWND main = program.mainForm();
    check(waitUntil([&] { return !IsWindowVisible(main); }, 3000ms),
          "the first tick hides the main window");
    check(waitUntil([&] { return !IsWindowVisible(program.applicationWindow()); }),
          "and takes the program off the taskbar");
    screenshot("minimized", GetDesktopWindow(), {}, 1);
    chooseFromTrayMenu(program, 'e');
    DWORD code = 1;
    check(program.exited(5000ms, code) && code == 0, "Exit from the tray ends the program");
    check(iniSection(ini, "Options")["Minimize on Run"] == "1", "the option stays on");
}

// Auto Closedown: the program ends after its first regular posting, which adds the rate once.
void autoClosedown(const std::string& folder) {
    const std::string ini = folder + "\\Horavell.ini";
    writeIni(ini, "Options", "Auto Closedown", "1");
    writeIni(ini, "DateTime", "Tweak millisecs", "-50");
    // The first tick comes well before the interval is over, a later one after it.
    writeIni(folder + "\\Horavell-e2e-clock.ini", "Clock", "Tick", "1197000");
    Program program(folder);
    DWORD code = 1;
    check(program.exited(10000ms, code) && code == 0, "the program ends by itself after posting");
    const std::vector<std::string> requests = lines(program.file("Horavell-e2e-clock.log"));
    check(requests.size() == 1, "after one posting");
    if (!requests.empty())
        check(msBetween(requests[0].substr(0, 23), requests[0].substr(27, 23)) == -50,
              "which takes the rate of 50 ms off the clock once");
    const auto values = iniSection(ini, "DateTime");
    check(values.count("Last date/time") && values.at("Tweak millisecs") == "-50",
          "the posting is recorded and the settings saved");
}

// Help from an installed copy: the desktop's browser is asked to open the manual beside the
// program. The test's stand-in browser writes down what it is asked to open, in the file that
// HORAVELL_E2E_OPENED names.
void installedHelp(const std::string& folder) {
    char record[MAX_PATH] = {};
    require(GetEnvironmentVariableA("HORAVELL_E2E_OPENED", record, MAX_PATH) > 0,
            "HORAVELL_E2E_OPENED names the stand-in browser's record");
    DeleteFileA(record);
    Program program(folder);
    const HWND main = program.mainForm();
    click(Program::control(main, "Button", "&OK"));
    check(waitUntil([&] { return !IsWindowVisible(main); }), "OK hides the main window");
    chooseFromTrayMenu(program, 'h');
    check(waitUntil([&] { return !lines(record).empty(); }, 10000ms),
          "Help... starts the desktop's browser");
    const std::vector<std::string> opened = lines(record);
    check(opened.size() == 1 && opened[0] == folder + "\\manual\\index.html",
          "with the manual beside the program: '" + (opened.empty() ? "" : opened[0]) + "'");
    check(program.windows("#32770").empty(), "and shows no message");
    chooseFromTrayMenu(program, 'e');
    DWORD code = 1;
    check(program.exited(5000ms, code) && code == 0, "Exit from the tray ends the program");
    check(!iniSection(folder + "\\Horavell.ini", "Options").empty(),
          "and saves the settings in the installed folder");
}

// ---- the clock service ----

// Wine's ntdll exports wine_get_version; Windows's does not.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The clock service's control, as `sc` does it.
class ServiceControl {
public:
    ServiceControl() : m_manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {}
    ~ServiceControl() {
        if (m_manager)
            CloseServiceHandle(m_manager);
    }

    // `sc create HoravellClock binPath= EXE start= auto obj= "NT AUTHORITY\LocalService"`.
    bool create(const std::string& exe) {
        const std::string command = "\"" + exe + "\"";
        const SC_HANDLE service = CreateServiceA(
            m_manager, "HoravellClock", "Horavell clock service", SERVICE_ALL_ACCESS,
            SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(),
            nullptr, nullptr, nullptr, "NT AUTHORITY\\LocalService", nullptr);
        if (service)
            CloseServiceHandle(service);
        return service != nullptr;
    }
    bool exists() const {
        return withService(SERVICE_QUERY_STATUS, [](SC_HANDLE) { return true; });
    }
    DWORD state() const {
        DWORD state = 0;
        withService(SERVICE_QUERY_STATUS, [&](SC_HANDLE service) {
            SERVICE_STATUS status{};
            if (QueryServiceStatus(service, &status))
                state = status.dwCurrentState;
            return true;
        });
        return state;
    }
    DWORD exitCode() const {
        DWORD code = 0;
        withService(SERVICE_QUERY_STATUS, [&](SC_HANDLE service) {
            SERVICE_STATUS status{};
            if (QueryServiceStatus(service, &status))
                code = status.dwWin32ExitCode;
            return true;
        });
        return code;
    }
    // Starts it; true once it runs.
    bool start() {
        withService(SERVICE_START, [](SC_HANDLE s) { return StartServiceA(s, 0, nullptr) != 0; });
        return waitUntil([&] { return state() == SERVICE_RUNNING || state() == SERVICE_STOPPED; },
                         10000ms) &&
               state() == SERVICE_RUNNING;
    }
    bool stop() {
        withService(SERVICE_STOP, [](SC_HANDLE s) {
            SERVICE_STATUS status{};
            return ControlService(s, SERVICE_CONTROL_STOP, &status) != 0;
        });
        return waitUntil([&] { return state() == SERVICE_STOPPED; }, 10000ms);
    }
    void remove() {
        stop();
        withService(DELETE, [](SC_HANDLE s) { return DeleteService(s) != 0; });
    }

private:
    bool withService(DWORD access, const std::function<bool(SC_HANDLE)>& use) const {
        const SC_HANDLE service = OpenServiceA(m_manager, "HoravellClock", access);
        if (!service)
            return false;
        const bool done = use(service);
        CloseServiceHandle(service);
        return done;
    }

    SC_HANDLE m_manager;
};

// The service's pipe as a client opens it, waiting while the service serves another.
HANDLE openServicePipe() {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    waitUntil([&] {
        pipe = CreateFileA("\\\\.\\pipe\\HoravellClock", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        return pipe != INVALID_HANDLE_VALUE;
    });
    return pipe;
}

// One message to the service's pipe and its answer, as any program on the desktop may send it;
// empty when the pipe could not be opened or the service dropped the request unanswered.
std::string askService(const std::string& request) {
    const HANDLE pipe = openServicePipe();
    if (pipe == INVALID_HANDLE_VALUE)
        return {};
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    DWORD done = 0;
    WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &done, nullptr);
    char answer[256] = {};
    const BOOL read = ReadFile(pipe, answer, sizeof answer, &done, nullptr);
    CloseHandle(pipe);
    return read ? std::string(answer, done) : std::string();
}

// Runs the service's executable with one argument; its exit code.
DWORD runService(const std::string& exe, const std::string& verb) {
    std::string command = "\"" + exe + "\" " + verb;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return GetLastError();
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// The program's first tick posts a catch-up of `hours` at a rate of 100 ms: 300 ms an hour.
void setUpCatchUp(const std::string& folder, double hours, bool ownRoadRefuses) {
    const std::string clockIni = folder + "\\Horavell-e2e-clock.ini";
    DeleteFileA((folder + "\\Horavell.ini").c_str());
    DeleteFileA(clockIni.c_str());
    DeleteFileA((folder + "\\Horavell-e2e-clock.log").c_str());
    writeIni(folder + "\\Horavell.ini", "DateTime", "Tweak millisecs", "100");
    writeIni(folder + "\\Horavell.ini", "DateTime", "Last date/time", localNowSerial(hours / 24));
    writeIni(clockIni, "Clock", "Tick", "1199000");
    writeIni(clockIni, "Clock", "Refuse", ownRoadRefuses ? "1" : "0");
}

// The program's first posting, with the message box it shows, if any, closed: whether it
// posted (the posting's time recorded). The failure message is checked for when
// `expectMessage` says whether it should come, and then for each of `saying`.
bool firstPosting(const std::string& folder, std::optional<bool> expectMessage,
                  const std::vector<std::string>& saying = {}) {
    const std::string ini = folder + "\\Horavell.ini";
    const std::string before = iniSection(ini, "DateTime")["Last date/time"];
    Program program(folder);
    std::string said;
    if (const HWND box = waitFor<HWND>(
            [&]() -> HWND {
                const std::vector<HWND> found = program.windows("#32770");
                return found.empty() ? nullptr : found.front();
            },
            expectMessage.value_or(true) ? 8000ms : 3000ms)) {
        if (const HWND message = Program::control(box, "Static", "Unable"))
            said = text(message);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        waitUntil([&] { return !IsWindow(box); });
    }
    if (expectMessage) {
        check(startsWith(said, postFailed) == *expectMessage,
              *expectMessage ? "the program shows its failure message"
                             : "the program shows no message");
        for (const std::string& words : saying)
            check(said.find(words) != std::string::npos, "which says '" + words + "'");
    }
    const bool recorded =
        waitUntil([&] { return iniSection(ini, "DateTime")["Last date/time"] != before; }, 3000ms);
    PostMessageA(program.mainForm(), WM_CLOSE, 0, 0);
    DWORD code = 1;
    check(program.exited(5000ms, code) && code == 0, "the close box ends the program");
    return recorded;
}

// Horavell-e2e.exe posting through the end-to-end build of the clock service, whose moves are
// recorded in HoravellClock-e2e.log, and the service's refusals, as any program could ask.
void clockService(const std::string& folder) {
    const std::string exe = folder + "\\HoravellClock-e2e.exe";
    const std::string moves = folder + "\\HoravellClock-e2e.log";
    const std::string ownMoves = folder + "\\Horavell-e2e-clock.log";
    ServiceControl services;
    services.remove();

    // The service's own install trims its rights; Wine's service manager cannot, so there the
    // install must fail and leave nothing behind.
    const DWORD installed = runService(exe, "install");
    check(installed == 0 || installed == ERROR_INVALID_LEVEL,
          "the service's install succeeds or fails on a step Windows has and Wine has not: " +
              std::to_string(installed));
    if (installed != 0)
        check(!services.exists(), "a failed install leaves no service behind");
    else
        services.remove();

    require(services.create(exe), "sc create installs the service");
    require(services.start(), "the service starts");
    const DWORD process = [&] {
        DWORD pid = 0;
        const SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        const SC_HANDLE service = OpenServiceA(manager, "HoravellClock", SERVICE_QUERY_STATUS);
        SERVICE_STATUS_PROCESS status{};
        DWORD size = 0;
        if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                 sizeof status, &size))
            pid = status.dwProcessId;
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return pid;
    }();
    check(process != 0, "the service manager names the service's process");

    // A day's catch-up at 100 ms an interval goes through the service.
    setUpCatchUp(folder, 24, true);
    check(firstPosting(folder, false), "the catch-up through the service is recorded");
    check(lines(moves) == std::vector<std::string>{"move 7200"},
          "the service was asked for 72 intervals of 100 ms: " +
              (lines(moves).empty() ? std::string("nothing") : lines(moves).front()));
    check(lines(ownMoves).empty(), "the program did not set the clock itself");

    // Refusals, as any program on the desktop could ask.
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {"move 604800001\n", "refused too-large\n"},
        {"move -604800001\n", "refused too-large\n"},
        {"move 12x\n", "refused malformed\n"},
        {"move +12\n", "refused malformed\n"},
        {"move 12", "refused malformed\n"},
        {"set 2030-01-01 00:00:00\n", "refused malformed\n"},
        // Longer than any message: dropped unanswered (and logged).
        {std::string(200, '9'), ""},
        {"move 400000000\n", "moved 4000000000000\n"},
        {"move -400000000\n", "refused over-budget\n"},
        {"move 0\n", "moved 0\n"},
    };
    for (const auto& [request, expected] : refusals) {
        const std::string answer = askService(request);
        std::string shown = request.substr(0, 30);
        shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
        check(answer == expected,
              "'" + shown + "' is answered '" + answer.substr(0, answer.find('\n')) + "'");
    }
    check(lines(moves) == std::vector<std::string>{"move 7200", "move 400000000"},
          "only the granted moves were made");
    // A client that sends nothing is dropped after the service's time, and the next is served.
    const HANDLE silent = openServicePipe();
    check(silent != INVALID_HANDLE_VALUE, "a client connects and sends nothing");
    const auto waited = Clock::now();
    check(askService("move 1\n") == "moved 10000\n", "the next client is served after it");
    check(Clock::now() - waited >= 1500ms, "once the silent one's time is over");
    if (silent != INVALID_HANDLE_VALUE)
        CloseHandle(silent);
    // The program's catch-up while a client holds the pipe: it waits for the pipe's next free
    // instance and goes through once the service has dropped the silent one.
    const HANDLE holder = openServicePipe();
    check(holder != INVALID_HANDLE_VALUE, "another client holds the pipe");
    setUpCatchUp(folder, 1, true);
    check(firstPosting(folder, false), "the catch-up goes through once the pipe is free");
    check(!lines(moves).empty() && lines(moves).back() == "move 300", "and the service made it");
    if (holder != INVALID_HANDLE_VALUE)
        CloseHandle(holder);

    // The system refuses the service's move: the program's failure message, nothing recorded.
    writeIni(folder + "\\HoravellClock-e2e.ini", "Clock", "Fail", "1");
    setUpCatchUp(folder, 1, false);
    check(!firstPosting(folder, true,
                        {"the Horavell clock service could not set the clock (error 1314)"}),
          "a move the service could not make is not recorded");
    check(lines(ownMoves).empty(), "and the program does not set the clock itself");
    writeIni(folder + "\\HoravellClock-e2e.ini", "Clock", "Fail", "0");

    // The service stopped: the program takes its own road, which has no right here.
    require(services.stop(), "the service stops");
    setUpCatchUp(folder, 1, true);
    check(!firstPosting(folder, true,
                        {"time service is not there",
                         "the Horavell clock service is installed but not running"}),
          "with the service stopped and no right, nothing is recorded");
    check(lines(ownMoves).size() == 1, "the program tried its own road");

    // A program that holds the pipe's name first: the service does not start beside it. Wine
    // does not refuse the service's pipe then (FILE_FLAG_FIRST_PIPE_INSTANCE), so there the
    // service runs beside it, and a client may reach either: the program must then never take
    // the other one's answer, nor hand it a request.
    const HANDLE squatter = CreateNamedPipeA("\\\\.\\pipe\\HoravellClock", PIPE_ACCESS_DUPLEX,
                                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                                             PIPE_UNLIMITED_INSTANCES, 64, 64, 0, nullptr);
    check(squatter != INVALID_HANDLE_VALUE, "another program takes the pipe's name");
    const bool started = services.start();
    if (!underWine())
        check(!started && services.state() == SERVICE_STOPPED && services.exitCode() == 5,
              "the service will not run beside it: exit code " +
                  std::to_string(services.exitCode()));
    else
        std::printf("skip the service refusing to run beside it: Wine creates its pipe anyway\n");
    if (started) {
        setUpCatchUp(folder, 1, false);
        const std::size_t made = lines(moves).size();
        const bool posted = firstPosting(folder, std::nullopt);
        DWORD waiting = 0;
        PeekNamedPipe(squatter, nullptr, 0, nullptr, &waiting, nullptr);
        check(waiting == 0, "the other pipe was handed no request");
        check(posted == (lines(moves).size() == made + 1) && lines(ownMoves).empty(),
              "a posting is recorded only when the service made it");
        services.stop();
    }
    CloseHandle(squatter);

    // The uninstall removes the service; the program keeps its own road.
    check(services.start(), "once the name is free the service starts again");
    check(runService(exe, "uninstall") == 0, "the service's uninstall ends with code 0");
    // The control manager deletes a service once the last handle to it is closed.
    check(waitUntil([&] { return !services.exists(); }), "and the service is gone");
    const std::size_t made = lines(moves).size();
    setUpCatchUp(folder, 1, false);
    check(firstPosting(folder, false) && lines(ownMoves).size() == 1 && lines(moves).size() == made,
          "without the service the program sets the clock itself");
    services.remove();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: E2eDriver SCENARIO PROGRAM-FOLDER SHOTS-FOLDER\n");
        return 2;
    }
    const std::string scenario = argv[1];
    const std::string folder = argv[2];
    shotsFolder = argv[3];
    const std::map<std::string, void (*)(const std::string&)> scenarios = {
        {"first-run", &firstRun},           {"catch-up", &catchUp},
        {"refused", &refusedAndSessionEnd}, {"minimize-on-run", &minimizeOnRun},
        {"auto-closedown", &autoClosedown}, {"installed-help", &installedHelp},
        {"time-checks", &timeChecks},       {"time-server", &timeServer},
        {"clock-service", &clockService},   {"nights-off", &nightsOff},
    };
    const auto found = scenarios.find(scenario);
    if (found == scenarios.end()) {
        std::fprintf(stderr, "no scenario %s\n", scenario.c_str());
        return 2;
    }
    try {
        found->second(folder);
    } catch (const Abort&) {
    }
    std::printf("%s: %d failure(s)\n", scenario.c_str(), failures);
    return failures == 0 ? 0 : 1;
}
