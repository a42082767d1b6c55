/*
 * Answers a screen reader's request for a window's accessible object with a wrapper around the
 * system's own object. The window's message handling enters through answer(), which loads the
 * needed calls once, asks the system for its standard object and hands the wrapper to the reader
 * through LresultFromObject. Later readings come to the wrapper, which looks up the peer again,
 * gives its name or value if there is one and passes everything else on. Changes travel the other
 * way, as window events that prompt listening readers to ask again.
 */
#include "toolkit/win32/Win32Accessible.h"

#include "toolkit/win32/Win32Peer.h"

// <oleacc.h> needs the types of <windows.h> and of OLE before it.
// clang-format off
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>
// clang-format on

namespace horavell {

namespace {

// A null module gives nullptr, so callers pass on the result of LoadLibraryA unchecked. The step
// through void (*)() keeps GCC from warning about a cast between unlike function types.
template <class Function>
Function find(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(
                        reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                  : nullptr;
}

// Active Accessibility's calls, loaded at the first reading and kept for the life of the
// program. The reference handed to a reader is marshalled by COM, which the window thread joins
// then.
struct Library {
    using CreateStd = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    using FromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    using AllocString = BSTR(WINAPI*)(const OLECHAR*, UINT);
    using Initialize = HRESULT(WINAPI*)(LPVOID);

    CreateStd createStd = nullptr;
    FromObject fromObject = nullptr;
    AllocString allocString = nullptr;
    bool joined = false;

    // All four are needed together: one missing call, or a thread that could not join COM, makes
    // answer() decline.
    bool ready() const { return createStd && fromObject && allocString && joined; }

    static const Library& get() {
        // The static runs load() once, so a failed load is remembered too and not tried again.
        // CoInitialize joins only the thread that calls it, which is the one that gets here first.
        static const Library library = load();
        return library;
    }

private:
    static Library load() {
        Library library;
        const HMODULE oleacc = LoadLibraryA("oleacc.dll");
        library.createStd = find<CreateStd>(oleacc, "CreateStdAccessibleObject");
        library.fromObject = find<FromObject>(oleacc, "LresultFromObject");
        library.allocString = find<AllocString>(LoadLibraryA("oleaut32.dll"), "SysAllocStringLen");
        const auto initialize = find<Initialize>(LoadLibraryA("ole32.dll"), "CoInitialize");
        // S_FALSE: the thread had joined already.
        library.joined = initialize && SUCCEEDED(initialize(nullptr));
        return library;
    }
};

// A text of the program (the ANSI code page of its windows) as a string of COM's.
BSTR toBstr(const std::string& text) {
    // The first call only measures: the length is in UTF-16 units and may be less than the byte
    // count, as in a double-byte code page. The size is passed explicitly, so no terminator is
    // counted; SysAllocStringLen adds its own. allocString must have been found, which holds
    // because a ControlObject is made only once the library is ready.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    BSTR result = Library::get().allocString(nullptr, static_cast<UINT>(length));
    if (result)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result, length);
    return result;
}

// The system's object for the window's client area, with the name and value of the peer bound
// to the window while there is one; everything else is the system's. A COM object is destroyed
// by its own Release, never through an interface, whose destructors COM leaves non-virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ControlObject final : public IAccessible, public IOleWindow {
public:
    // Takes over the caller's reference to `system` without adding one; the destructor gives it
    // back.
    ControlObject(HWND window, IAccessible* system) : m_window(window), m_system(system) {}
    ControlObject(const ControlObject&) = delete;
    ControlObject& operator=(const ControlObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        // Both bases derive from IUnknown, so a plain cast to it would be ambiguous. Going through
        // IAccessible each time also keeps COM's rule that an object has one IUnknown pointer, by
        // which callers compare identity.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible))
            *object = static_cast<IAccessible*>(this);
        else if (iid == __uuidof(IOleWindow))
            *object = static_cast<IOleWindow*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // Each pointer handed out carries a count that the receiver must release.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&m_references));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is taken from the decrement's own result: after `delete this`, or another
        // thread's last Release, the member may no longer be read.
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IOleWindow: the window the object stands for.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window)
            return E_POINTER;
        *window = m_window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // The texts of the program.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // give() fills `name` only if the peer has a text; otherwise the system's object answers
        // with the same arguments, including a null `name`.
        return give(peerText(child, &Win32Accessible::Texts::name), name)
                   ? S_OK
                   : m_system->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return give(peerText(child, &Win32Accessible::Texts::value), value)
                   ? S_OK
                   : m_system->get_accValue(child, value);
    }

    // IDispatch and the rest of IAccessible: the system's.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return m_system->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return m_system->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return m_system->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* badArgument) override {
        return m_system->Invoke(id, iid, locale, flags, params, result, exception, badArgument);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return m_system->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return m_system->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return m_system->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return m_system->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return m_system->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return m_system->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return m_system->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return m_system->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return m_system->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return m_system->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return m_system->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return m_system->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return m_system->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return m_system->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return m_system->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return m_system->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return m_system->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return m_system->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return m_system->put_accValue(child, value);
    }

private:
    // Private, so that outside code can neither delete the object nor put it on the stack; Release
    // is the way it ends.
    ~ControlObject() { m_system->Release(); }

    // The peer's text for `child`: of the object itself from its texts, of an item (child 1 is
    // the first) its name; empty where the peer has none.
    std::string peerText(const VARIANT& child, std::string Win32Accessible::Texts::*which) const {
        // Looked up on each call and not stored, since a reader may hold this object longer than
        // the peer exists. With no peer the texts are empty and the system's answer is used.
        const Win32Peer* peer = Win32Peer::of(m_window);
        if (!peer || child.vt != VT_I4 || child.lVal < CHILDID_SELF)
            return {};
        if (child.lVal == CHILDID_SELF)
            return peer->accessibleTexts().*which;
        // Children count from 1 and the peer's items from 0: child 3 asks for accessibleItem(2).
        // An item's value is left to the system.
        return which == &Win32Accessible::Texts::name ? peer->accessibleItem(child.lVal - 1)
                                                      : std::string();
    }
    // Answers with the peer's text where it has one.
    static bool give(const std::string& mine, BSTR* text) {
        // An empty text means that the peer has nothing to say, not that the name is blank.
        if (!text || mine.empty())
            return false;
        *text = toBstr(mine);
        return true;
    }

    // Starts with the creator's own count, which answer() releases after the hand-over.
    LONG m_references = 1;
    HWND m_window;
    IAccessible* m_system;
};
#pragma GCC diagnostic pop

// Raises the event for the client area itself, the same object that answer() speaks for, so a
// reader that follows it up arrives at the peer's texts.
void notify(HWND window, DWORD event) {
    using NotifyWinEvent = void(WINAPI*)(DWORD, HWND, LONG, LONG);
    // A program with windows has user32.dll loaded already, so its handle is fetched without
    // loading it or taking a reference.
    static const auto notifyEvent =
        find<NotifyWinEvent>(GetModuleHandleA("user32.dll"), "NotifyWinEvent");
    if (notifyEvent)
        notifyEvent(event, window, OBJID_CLIENT, CHILDID_SELF);
}

} // namespace

bool Win32Accessible::answer(const Win32Peer& peer, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const Texts texts = peer.accessibleTexts();
    // Compared as 32 bits because OBJID_CLIENT is negative (-4) and may arrive in a 64-bit lParam
    // without its sign extended. This test comes before Library::get(), so requests for other
    // objects, or for peers without a text, load nothing.
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) ||
        (texts.name.empty() && texts.value.empty()))
        return false;
    const Library& library = Library::get();
    IAccessible* system = nullptr;
    // The order matters: createStd may be null until ready() has said otherwise.
    if (!library.ready() ||
        FAILED(library.createStd(peer.hwnd(), OBJID_CLIENT, __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&system))))
        return false;
    auto* object = new ControlObject(peer.hwnd(), system);
    // The reference takes a count of its own; a new object is made for each request.
    result = library.fromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
    // Gives up the creator's count. If LresultFromObject failed, this was the last one, and the
    // wrapper goes together with its reference to the system's object.
    object->Release();
    // LresultFromObject reports failure as a negative error code; then the window's class answers
    // instead.
    return result > 0;
}

void Win32Accessible::nameChanged(HWND window) {
    notify(window, EVENT_OBJECT_NAMECHANGE);
}

void Win32Accessible::valueChanged(HWND window) {
    notify(window, EVENT_OBJECT_VALUECHANGE);
}

} // namespace horavell
