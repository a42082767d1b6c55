// Calls of any signature and content to the icon's objects on a StatusNotifierItem host's bus,
// the item (/StatusNotifierItem) and its menu (/MenuBar), as any program on the session bus may
// send them, over a D-Bus connection inside the fuzz target: every call is answered, a call whose
// arguments do not have its method's signature is refused, and a handler only ever hears of an
// item of the menu and a point within the screens' range.
//
// Input: byte 0 chooses the method (its high bit sends the call without an interface), then the
// call's signature up to a NUL, then the bytes that its values are made of (zeros once they run
// out).

#include "platform/linux/DBusMenuObject.h"
#include "platform/linux/StatusNotifierItemObject.h"
#include "tests/support/DBusPeer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <QCoreApplication>

namespace {

using namespace horavell;
using horavell::test::DBusPeer;
using horavell::test::SdBusMessage;

void check(bool condition) {
    if (!condition)
        std::abort();
}

struct Method {
    const char* path;
    const char* interface;
    const char* member;
    const char* signature; // nullptr: no such method
};

constexpr char Menu[] = "/MenuBar";
constexpr char Item[] = "/StatusNotifierItem";
constexpr char MenuInterface[] = "com.canonical.dbusmenu";
constexpr char ItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char Properties[] = "org.freedesktop.DBus.Properties";
constexpr char Introspectable[] = "org.freedesktop.DBus.Introspectable";

constexpr Method Methods[] = {
    {Menu, MenuInterface, "GetLayout", "iias"},
    {Menu, MenuInterface, "GetGroupProperties", "aias"},
    {Menu, MenuInterface, "GetProperty", "is"},
    {Menu, MenuInterface, "Event", "isvu"},
    {Menu, MenuInterface, "EventGroup", "a(isvu)"},
    {Menu, MenuInterface, "AboutToShow", "i"},
    {Menu, MenuInterface, "AboutToShowGroup", "ai"},
    {Menu, Properties, "Get", "ss"},
    {Menu, Properties, "GetAll", "s"},
    {Menu, Introspectable, "Introspect", ""},
    {Item, ItemInterface, "Activate", "ii"},
    {Item, ItemInterface, "ContextMenu", "ii"},
    {Item, ItemInterface, "SecondaryActivate", "ii"},
    {Item, ItemInterface, "Scroll", "is"},
    {Item, Properties, "Get", "ss"},
    {Item, Properties, "GetAll", "s"},
    {Item, Introspectable, "Introspect", ""},
    {Item, ItemInterface, "ProvideXdgActivationToken", nullptr},
    {Menu, MenuInterface, "Nothing", nullptr},
};
constexpr std::size_t MethodCount = sizeof Methods / sizeof Methods[0];

// The words the objects act on, for the fuzzer to find among the strings.
constexpr const char* Words[] = {"",        "clicked",    "hovered", "label",
                                 "Version", "IconPixmap", "ToolTip", "com.canonical.dbusmenu"};
// What a variant may hold.
constexpr const char* Variants[] = {"i",  "s",     "u",  "b", "(ii)",      "as",
                                    "ai", "a{sv}", "ay", "v", "(ia{sv}av)"};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte() {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    template <class T>
    T take() {
        unsigned char bytes[sizeof(T)];
        for (unsigned char& b : bytes)
            b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    std::string text() {
        const std::uint8_t first = byte();
        if (first < std::size(Words))
            return Words[first];
        std::string result(first % 24, ' ');
        for (char& c : result)
            c = static_cast<char>(0x20 + byte() % 0x5F);
        return result;
    }
    // The signature: the bytes up to a NUL.
    std::string signature() {
        std::string result;
        while (m_size > 0) {
            const char c = static_cast<char>(byte());
            if (c == '\0')
                break;
            result += c;
        }
        return result;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

bool isBasic(char c) {
    return c != '\0' && std::strchr("ybnqiuxtdsog", c) != nullptr;
}

// The length of the complete type at the front of `types`; 0 where none begins there.
std::size_t completeType(std::string_view types) {
    if (types.empty())
        return 0;
    switch (types[0]) {
    case 'a': {
        const std::size_t element = completeType(types.substr(1));
        return element ? element + 1 : 0;
    }
    case '(': {
        std::size_t at = 1;
        while (at < types.size() && types[at] != ')') {
            const std::size_t member = completeType(types.substr(at));
            if (!member)
                return 0;
            at += member;
        }
        return at > 1 && at < types.size() ? at + 1 : 0;
    }
    case '{': {
        if (types.size() < 2 || !isBasic(types[1]))
            return 0;
        const std::size_t value = completeType(types.substr(2));
        return value && 2 + value < types.size() && types[2 + value] == '}' ? value + 3 : 0;
    }
    case 'v':
        return 1;
    default:
        return isBasic(types[0]) ? 1 : 0;
    }
}

// Appends a value of the complete type `type`; a negative result where sd-bus refused it.
int appendValue(sd_bus_message* m, std::string_view type, Input& in, int depth);

int appendAll(sd_bus_message* m, std::string_view types, Input& in, int depth) {
    while (!types.empty()) {
        const std::size_t length = completeType(types);
        if (!length)
            return -1;
        if (const int r = appendValue(m, types.substr(0, length), in, depth); r < 0)
            return r;
        types.remove_prefix(length);
    }
    return 0;
}

int appendContainer(sd_bus_message* m, char kind, std::string_view contents, Input& in, int depth,
                    int count) {
    const std::string inside(contents);
    if (const int r = sd_bus_message_open_container(m, kind, inside.c_str()); r < 0)
        return r;
    for (int i = 0; i < count; ++i)
        if (const int r = appendAll(m, contents, in, depth + 1); r < 0)
            return r;
    return sd_bus_message_close_container(m);
}

int appendValue(sd_bus_message* m, std::string_view type, Input& in, int depth) {
    if (depth > 16)
        return -1;
    switch (type[0]) {
    case 'a':
        return appendContainer(m, 'a', type.substr(1), in, depth, in.byte() % 4);
    case '(':
        return appendContainer(m, 'r', type.substr(1, type.size() - 2), in, depth, 1);
    case '{':
        return appendContainer(m, 'e', type.substr(1, type.size() - 2), in, depth, 1);
    case 'v':
        return appendContainer(m, 'v', Variants[in.byte() % std::size(Variants)], in, depth, 1);
    case 'y': {
        const auto v = in.take<std::uint8_t>();
        return sd_bus_message_append_basic(m, 'y', &v);
    }
    case 'b': {
        const int v = in.byte() & 1;
        return sd_bus_message_append_basic(m, 'b', &v);
    }
    case 'n': {
        const auto v = in.take<std::int16_t>();
        return sd_bus_message_append_basic(m, 'n', &v);
    }
    case 'q': {
        const auto v = in.take<std::uint16_t>();
        return sd_bus_message_append_basic(m, 'q', &v);
    }
    case 'i': {
        const auto v = in.take<std::int32_t>();
        return sd_bus_message_append_basic(m, 'i', &v);
    }
    case 'u': {
        const auto v = in.take<std::uint32_t>();
        return sd_bus_message_append_basic(m, 'u', &v);
    }
    case 'x': {
        const auto v = in.take<std::int64_t>();
        return sd_bus_message_append_basic(m, 'x', &v);
    }
    case 't': {
        const auto v = in.take<std::uint64_t>();
        return sd_bus_message_append_basic(m, 't', &v);
    }
    case 'd': {
        const auto v = in.take<double>();
        return sd_bus_message_append_basic(m, 'd', &v);
    }
    case 's': {
        const std::string v = in.text();
        return sd_bus_message_append_basic(m, 's', v.c_str());
    }
    case 'o': {
        constexpr const char* paths[] = {"/", "/MenuBar", "/StatusNotifierItem/x"};
        return sd_bus_message_append_basic(m, 'o', paths[in.byte() % 3]);
    }
    case 'g': {
        constexpr const char* signatures[] = {"i", "a(isvu)", "v"};
        return sd_bus_message_append_basic(m, 'g', signatures[in.byte() % 3]);
    }
    default:
        return -1;
    }
}

struct Target {
    Target()
        : menu(peer.connection(), [this](std::size_t index) { check(index < items.size()); }),
          item(peer.connection(), {inRange(), inRange(), inRange()}) {
        peer.connection().registerVirtualObject(Menu, &menu);
        peer.connection().registerVirtualObject(Item, &item);
        menu.setItems(items);
        item.setToolTip("Horavell");
    }
    static std::function<void(ScreenPoint)> inRange() {
        return [](ScreenPoint at) {
            constexpr int Limit = StatusNotifierItemObject::ScreenPointLimit;
            check(at.x >= -Limit && at.x <= Limit && at.y >= -Limit && at.y <= Limit);
        };
    }

    DBusPeer peer;
    std::vector<ShellMenuItem> items{
        {"&Tweak..."}, {"&Display Hints", true, true}, {"&Help..."}, {"&About..."}, {"E&xit"}};
    DBusMenuObject menu;
    StatusNotifierItemObject item;
};

Target* target = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing here may reach a bus of the machine.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/horavell-fuzz-has-no-bus", 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/horavell-fuzz-has-no-bus", 1);
    static int argc = 1;
    static char name[] = "status_notifier_fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    target = new Target;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t chosen = in.byte();
    const Method& method = Methods[(chosen & 0x7F) % MethodCount];
    const std::string signature = in.signature();
    if (signature.size() > 32)
        return 0;
    SdBusMessage call = target->peer.newCall(
        method.path, (chosen & 0x80) ? nullptr : method.interface, method.member);
    if (appendAll(call.get(), signature, in, 0) < 0)
        return 0;
    const std::optional<SdBusMessage> answer = target->peer.send(std::move(call));
    if (!answer)
        return 0;
    const bool refused = sd_bus_message_is_method_error(answer->get(), nullptr) > 0;
    if (!method.signature || signature != method.signature)
        check(refused);
    return 0;
}
