// The icon's objects on a StatusNotifierItem host's bus: the item (/StatusNotifierItem) and its
// menu (/MenuBar), called by another program over a D-Bus connection of the test's own. Whatever
// a caller sends, a call with the wrong arguments changes nothing and the program goes on.
#include "platform/linux/DBusMenuObject.h"
#include "platform/linux/StatusNotifierItemObject.h"
#include "tests/qt/QtFixture.h"
#include "tests/support/DBusPeer.h"

#include <climits>
#include <cstdint>
#include <string>

#include <QXmlStreamReader>

namespace horavell::test {
namespace {

constexpr char MenuPath[] = "/MenuBar";
constexpr char MenuInterface[] = "com.canonical.dbusmenu";
constexpr char ItemPath[] = "/StatusNotifierItem";
constexpr char ItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char Properties[] = "org.freedesktop.DBus.Properties";
constexpr char InvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";

// The error's name; "" for a method return.
std::string errorName(const SdBusMessage& answer) {
    const sd_bus_error* error = sd_bus_message_get_error(answer.get());
    return error ? error->name : "";
}

struct Layout {
    std::uint32_t revision = 0;
    int id = -1;
    int children = 0;
};

Layout readLayout(const SdBusMessage& answer) {
    sd_bus_message* m = answer.get();
    Layout layout;
    EXPECT_GE(sd_bus_message_read(m, "u", &layout.revision), 0);
    EXPECT_GE(sd_bus_message_enter_container(m, 'r', "ia{sv}av"), 0);
    EXPECT_GE(sd_bus_message_read(m, "i", &layout.id), 0);
    EXPECT_GE(sd_bus_message_skip(m, "a{sv}"), 0);
    EXPECT_GE(sd_bus_message_enter_container(m, 'a', "v"), 0);
    while (sd_bus_message_at_end(m, 0) == 0 && sd_bus_message_skip(m, "v") > 0)
        ++layout.children;
    return layout;
}

class StatusNotifierTest : public ::testing::Test {
protected:
    StatusNotifierTest() {
        peer.connection().registerVirtualObject(MenuPath, &menu);
        peer.connection().registerVirtualObject(ItemPath, &item);
        menu.setItems(items);
        peer.takeSignals();
    }

    SdBusMessage getLayout(int parent, int depth) {
        return peer.call(MenuPath, MenuInterface, "GetLayout", [=](sd_bus_message* m) {
            return sd_bus_message_append(m, "iias", parent, depth, 0);
        });
    }
    StatusNotifierItemObject::Handlers pointRecorders() {
        const auto record = [this](const char* name) {
            return [this, name](ScreenPoint at) { points.push_back({name, at}); };
        };
        return {record("Activate"), record("ContextMenu"), record("SecondaryActivate")};
    }

    QApplication& app = qtApplication();
    DBusPeer peer;
    std::vector<std::size_t> chosen;
    std::vector<std::pair<std::string, ScreenPoint>> points;
    DBusMenuObject menu{peer.connection(), [this](std::size_t index) { chosen.push_back(index); }};
    StatusNotifierItemObject item{peer.connection(), pointRecorders()};
    std::vector<ShellMenuItem> items{{"&Tweak..."}, {"&Display Hints", true, true}, {"E&xit"}};
};

struct BadCall {
    const char* path;
    const char* interface;
    const char* member;
    std::function<int(sd_bus_message*)> append;
};

int none(sd_bus_message*) {
    return 0;
}

TEST_F(StatusNotifierTest, ACallWithArgumentsOfAnotherSignatureIsRefusedAndChangesNothing) {
    const BadCall calls[] = {
        {MenuPath, MenuInterface, "EventGroup",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "a(ii)", 1, 1, 2); }},
        {MenuPath, MenuInterface, "EventGroup",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "as", 1, "clicked"); }},
        {MenuPath, MenuInterface, "EventGroup",
         [](sd_bus_message* m) {
             return sd_bus_message_append(m, "a(isv)", 1, 1, "clicked", "i", 0);
         }},
        {MenuPath, MenuInterface, "Event",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "isv", 1, "clicked", "i", 0); }},
        {MenuPath, MenuInterface, "Event",
         [](sd_bus_message* m) {
             return sd_bus_message_append(m, "ssvu", "1", "clicked", "i", 0, 0u);
         }},
        {MenuPath, MenuInterface, "GetLayout",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "ii", 0, -1); }},
        {MenuPath, MenuInterface, "GetLayout",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "iiai", 0, -1, 1, 2); }},
        {MenuPath, MenuInterface, "GetGroupProperties",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "ai", 1, 1); }},
        {MenuPath, MenuInterface, "GetGroupProperties",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "asas", 1, "1", 0); }},
        {MenuPath, MenuInterface, "GetProperty",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "ss", "1", "label"); }},
        {MenuPath, MenuInterface, "AboutToShow", none},
        {MenuPath, MenuInterface, "AboutToShowGroup",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "a(i)", 1, 1); }},
        {MenuPath, Properties, "Get",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "s", "Version"); }},
        {MenuPath, Properties, "GetAll", none},
        {ItemPath, ItemInterface, "ContextMenu", none},
        {ItemPath, ItemInterface, "ContextMenu",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "uu", 10u, 10u); }},
        {ItemPath, ItemInterface, "Activate",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "dd", 1.0, 2.0); }},
        {ItemPath, ItemInterface, "SecondaryActivate",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "iii", 1, 2, 3); }},
        {ItemPath, ItemInterface, "Scroll",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "v", "i", 1); }},
        {ItemPath, Properties, "Get",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "sv", "x", "s", "Id"); }},
        {ItemPath, nullptr, "Activate",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "(ii)", 1, 2); }},
    };
    for (const BadCall& call : calls) {
        SdBusMessage message = peer.newCall(call.path, call.interface, call.member);
        ASSERT_GE(call.append(message.get()), 0);
        const std::string signature = sd_bus_message_get_signature(message.get(), 1);
        std::optional<SdBusMessage> answer = peer.send(std::move(message));
        ASSERT_TRUE(answer) << call.member;
        EXPECT_EQ(errorName(*answer), InvalidArgs) << call.member << " (" << signature << ")";
    }
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(readLayout(getLayout(0, -1)).children, 3) << "the menu is as it was";
}

TEST_F(StatusNotifierTest, AHostsScreenPointMustLieWhereAScreenCanBe) {
    constexpr int Limit = StatusNotifierItemObject::ScreenPointLimit;
    const struct {
        const char* member;
        int x;
        int y;
        bool taken;
    } cases[] = {
        {"ContextMenu", INT_MAX, 0, false},
        {"Activate", INT_MAX, INT_MAX, false},
        {"SecondaryActivate", 0, INT_MIN, false},
        {"ContextMenu", Limit + 1, 0, false},
        {"Activate", 0, -Limit - 1, false},
        {"ContextMenu", Limit, -Limit, true},
        {"Activate", -5, 900, true},
        {"SecondaryActivate", 1919, 0, true},
    };
    for (const auto& c : cases) {
        points.clear();
        const SdBusMessage answer =
            peer.call(ItemPath, ItemInterface, c.member,
                      [&c](sd_bus_message* m) { return sd_bus_message_append(m, "ii", c.x, c.y); });
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.x) + ", " +
                     std::to_string(c.y));
        if (c.taken) {
            EXPECT_EQ(errorName(answer), "");
            ASSERT_EQ(points.size(), 1u);
            EXPECT_EQ(points[0].first, c.member);
            EXPECT_EQ(points[0].second, (ScreenPoint{c.x, c.y}));
        } else {
            EXPECT_EQ(errorName(answer), InvalidArgs);
            EXPECT_TRUE(points.empty());
        }
    }
}

TEST_F(StatusNotifierTest, GetLayoutGivesTheRootItsItemsAtAnyDepthButNoneAndKnowsOnlyItsIds) {
    const struct {
        int parent;
        int depth;
        int id; // -1: refused
        int children;
    } cases[] = {
        {0, -1, 0, 3},       {0, INT_MIN, 0, 3},
        {0, INT_MAX, 0, 3},  {0, 0, 0, 0},
        {0, 1, 0, 3},        {2, -1, 2, 0},
        {3, INT_MIN, 3, 0},  {4, -1, -1, 0},
        {-1, -1, -1, 0},     {INT_MIN, INT_MIN, -1, 0},
        {INT_MAX, 1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parent) + ", " + std::to_string(c.depth));
        const SdBusMessage answer = getLayout(c.parent, c.depth);
        if (c.id < 0) {
            EXPECT_EQ(errorName(answer), InvalidArgs);
            continue;
        }
        ASSERT_EQ(errorName(answer), "");
        const Layout layout = readLayout(answer);
        EXPECT_EQ(layout.id, c.id);
        EXPECT_EQ(layout.children, c.children);
    }
}

TEST_F(StatusNotifierTest, ClickedEventsChooseTheirItemAndUnknownIdsAreNamed) {
    SdBusMessage answer = peer.call(MenuPath, MenuInterface, "EventGroup", [](sd_bus_message* m) {
        return sd_bus_message_append(m, "a(isvu)", 4, 2, "clicked", "i", 0, 0u, INT_MIN, "clicked",
                                     "s", "x", 0u, 3, "hovered", "i", 0, 0u, 0, "clicked", "i", 0,
                                     0u);
    });
    ASSERT_EQ(errorName(answer), "");
    int unknown = 0;
    ASSERT_GE(sd_bus_message_read(answer.get(), "ai", 1, &unknown), 0);
    EXPECT_EQ(unknown, INT_MIN);
    EXPECT_EQ(chosen, std::vector<std::size_t>{1}) << "a hover or the root's click chooses nothing";

    answer = peer.call(MenuPath, MenuInterface, "Event", [](sd_bus_message* m) {
        return sd_bus_message_append(m, "isvu", 3, "clicked", "v", "i", 5, UINT32_MAX);
    });
    EXPECT_EQ(errorName(answer), "");
    answer = peer.call(MenuPath, MenuInterface, "Event", [](sd_bus_message* m) {
        return sd_bus_message_append(m, "isvu", INT_MAX, "clicked", "i", 0, 0u);
    });
    EXPECT_EQ(errorName(answer), InvalidArgs);
    EXPECT_EQ(chosen, (std::vector<std::size_t>{1, 2}));
}

// What a host learns from the introspection is what the objects answer: every property it lists
// has a value of its type, and the methods a host calls take the arguments it gives them.
TEST_F(StatusNotifierTest, TheIntrospectionListsThePropertiesAndMethodsAsTheObjectsAnswerThem) {
    struct Member {
        std::string interface, kind, name, signature;
    };
    for (const char* path : {MenuPath, ItemPath}) {
        SCOPED_TRACE(path);
        const SdBusMessage answer =
            peer.call(path, "org.freedesktop.DBus.Introspectable", "Introspect");
        const char* xml = nullptr;
        ASSERT_GE(sd_bus_message_read(answer.get(), "s", &xml), 0);
        QXmlStreamReader reader{QString::fromUtf8(xml)};
        std::vector<Member> members;
        std::string interface;
        while (!reader.atEnd()) {
            if (!reader.readNext() || !reader.isStartElement())
                continue;
            const auto attribute = [&](const char* name) {
                return reader.attributes().value(QLatin1String(name)).toString().toStdString();
            };
            const std::string element = reader.name().toString().toStdString();
            if (element == "interface")
                interface = attribute("name");
            else if (element == "property")
                members.push_back({interface, element, attribute("name"), attribute("type")});
            else if (element == "method" || element == "signal")
                members.push_back({interface, element, attribute("name"), ""});
            else if (element == "arg" && attribute("direction") != "out")
                members.back().signature += attribute("type");
        }
        ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        int properties = 0;
        for (const Member& member : members) {
            if (member.kind != "property")
                continue;
            ++properties;
            SCOPED_TRACE(member.name);
            const SdBusMessage value = peer.call(path, Properties, "Get", [&](sd_bus_message* m) {
                return sd_bus_message_append(m, "ss", member.interface.c_str(),
                                             member.name.c_str());
            });
            ASSERT_EQ(errorName(value), "");
            const char* contents = nullptr;
            ASSERT_GE(sd_bus_message_peek_type(value.get(), nullptr, &contents), 0);
            EXPECT_EQ(std::string(contents), member.signature);
        }
        EXPECT_GE(properties, 4);
        const auto has = [&](const Member& wanted) {
            for (const Member& member : members)
                if (member.interface == wanted.interface && member.kind == wanted.kind &&
                    member.name == wanted.name && member.signature == wanted.signature)
                    return true;
            return false;
        };
        const Member expected[] = {
            {MenuInterface, "method", "GetLayout", "iias"},
            {MenuInterface, "method", "EventGroup", "a(isvu)"},
            {MenuInterface, "signal", "LayoutUpdated", "ui"},
            {ItemInterface, "method", "ContextMenu", "ii"},
            {ItemInterface, "property", "Menu", "o"},
            {Properties, "method", "Get", "ss"},
        };
        for (const Member& member : expected) {
            const bool here =
                member.interface == Properties ||
                (member.interface == MenuInterface) == (std::string(path) == MenuPath);
            EXPECT_TRUE(!here || has(member)) << member.interface << " " << member.name;
        }
    }
}

// A host asks for the layout again when LayoutUpdated names a revision newer than the one it has.
TEST_F(StatusNotifierTest, EveryChangeOfTheMenuGivesItANewRevisionThatTheSignalNames) {
    const auto revision = [this] { return readLayout(getLayout(0, -1)).revision; };
    const std::uint32_t first = revision();

    menu.setItems(items);
    EXPECT_TRUE(peer.takeSignals().empty()) << "no change";
    EXPECT_EQ(revision(), first);

    items.pop_back();
    menu.setItems(items);
    std::vector<SdBusMessage> sent = peer.takeSignals();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(sd_bus_message_get_member(sent[0].get()), "LayoutUpdated");
    std::uint32_t announced = 0;
    int parent = -1;
    ASSERT_GE(sd_bus_message_read(sent[0].get(), "ui", &announced, &parent), 0);
    EXPECT_GT(announced, first);
    EXPECT_EQ(parent, 0);
    EXPECT_EQ(revision(), announced);
    EXPECT_EQ(readLayout(getLayout(0, -1)).children, 2);

    items[1].checked = false;
    menu.setItems(items);
    sent = peer.takeSignals();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(sd_bus_message_get_member(sent[0].get()), "ItemsPropertiesUpdated");
    EXPECT_GT(revision(), announced);
}

} // namespace
} // namespace horavell::test
