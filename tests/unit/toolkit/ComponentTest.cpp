/*
 * Checks ownership between components: an owner destroys what it owns in reverse order of
 * creation, a component deleted early leaves its owner's list, and names and the application are
 * found through the ownership tree. Probes write their names to a shared log, which must outlive
 * them.
 */
#include "ToolkitFixture.h"
#include "toolkit/Menu.h"

#include <stdexcept>

namespace horavell::test {
namespace {

// Leaves its name in the log when destroyed.
struct Probe : Component {
    Probe(Component* owner, std::vector<std::string>& log, std::string name)
        : Component(owner), m_log(log) {
        setName(std::move(name));
    }
    ~Probe() override {
        // Destroys the children here, while this body still runs, so that their names enter the
        // log before this one's. Left to the base destructor, they would follow it.
        destroyComponents();
        m_log.push_back(Name());
    }
    std::vector<std::string>& m_log;
};

TEST(Component, OwnerDestroysWhatItOwnsLastCreatedFirst) {
    std::vector<std::string> log;
    {
        Probe root(nullptr, log, "root");
        new Probe(&root, log, "first");
        auto* second = new Probe(&root, log, "second");
        new Probe(second, log, "inner");
        new Probe(&root, log, "third");
    }
    // inner belongs to second, so it goes just before second and not by its own place in the
    // creation order.
    EXPECT_EQ(log, (std::vector<std::string>{"third", "inner", "second", "first", "root"}));
}

TEST(Component, DestroyedEarlyLeavesItsOwner) {
    std::vector<std::string> log;
    Probe root(nullptr, log, "root");
    auto* early = new Probe(&root, log, "early");
    new Probe(&root, log, "late");
    delete early;
    EXPECT_EQ(root.Components().size(), 1u);
    EXPECT_EQ(root.FindComponent("early"), nullptr);
    EXPECT_NE(root.FindComponent("late"), nullptr);
}

TEST(Component, FindsNamesThroughTheOwnershipTreeAndItsApplication) {
    HeadlessBackend backend;
    Application app(backend);
    auto* form = new Form(&app);
    auto* menu = new PopupMenu(form);
    menu->setName("TrayPopupMenu");
    auto* item = new MenuItem(menu);
    item->setName("ExitItm");
    EXPECT_EQ(app.FindComponent("ExitItm"), item);
    EXPECT_EQ(&item->application(), &app);

    std::vector<std::string> log;
    Probe loose(nullptr, log, "loose");
    // A root without an owner leads to no application, which is an error and not a null result.
    EXPECT_THROW(loose.application(), std::logic_error);
}

} // namespace
} // namespace horavell::test
