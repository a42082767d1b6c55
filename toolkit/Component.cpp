#include "toolkit/Component.h"

#include "toolkit/Application.h"

#include <algorithm>
#include <stdexcept>

namespace horavell {

Component::Component(Component* owner)
    : m_owner(owner), m_lifetime(std::make_shared<char>()),
      m_designing(owner && owner->m_designing) {
    if (m_owner)
        m_owner->m_components.push_back(this);
}

Component::~Component() {
    destroyComponents();
    if (m_owner)
        std::erase(m_owner->m_components, this);
}

void Component::destroyComponents() {
    // Each owned component leaves the list as it is destroyed.
    while (!m_components.empty())
        delete m_components.back();
}

Component* Component::FindComponent(const std::string& name) const {
    for (Component* owned : m_components) {
        if (owned->m_name == name)
            return owned;
        if (Component* found = owned->FindComponent(name))
            return found;
    }
    return nullptr;
}

Application& Component::application() const {
    const Component* root = this;
    while (root->m_owner)
        root = root->m_owner;
    // The root of a chain is an Application or the chain has none.
    if (auto* app = dynamic_cast<Application*>(const_cast<Component*>(root)))
        return *app;
    throw std::logic_error("component '" + m_name + "' is not owned by an application");
}

} // namespace horavell
