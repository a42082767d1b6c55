#pragma once

#include <memory>
#include <string>
#include <vector>

namespace horavell {

class Application;

// The base of every part of the program's windows. A component is created on the heap with an
// owner (`new Label(form)`), and the owner destroys what it owns, in reverse order of creation,
// when it is destroyed itself. A component destroyed earlier leaves its owner's list. The root of
// every owner chain is the Application.
class Component {
public:
    explicit Component(Component* owner);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Component* Owner() const { return m_owner; }
    const std::string& Name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // What this component owns, in order of creation.
    const std::vector<Component*>& Components() const { return m_components; }
    // The owned component of that name, searched through the whole ownership tree below this
    // one; nullptr when there is none.
    Component* FindComponent(const std::string& name) const;

    // The application at the root of the owner chain. Throws std::logic_error for a component
    // that no Application owns, directly or indirectly.
    Application& application() const;

    // The component is being edited in a form designer, not run: components that talk to the
    // system then keep to their own state. A component takes it from its owner when created.
    bool Designing() const { return m_designing; }
    void setDesigning(bool designing) { m_designing = designing; }

    // Expires when the component is destroyed: deferred calls hold it to skip a component that
    // went away before they ran.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

protected:
    // Destroys every owned component now, the last created first. Classes whose parts the owned
    // components still reach while they go (a form and its controls) call it first thing in
    // their destructor.
    void destroyComponents();

private:
    Component* m_owner;
    std::string m_name;
    std::vector<Component*> m_components;
    std::shared_ptr<void> m_lifetime;
    bool m_designing = false;
};

} // namespace horavell
