#include "toolkit/Menu.h"

#include "toolkit/Application.h"

#include <algorithm>

namespace horavell {

MenuItem::MenuItem(PopupMenu* menu) : Component(menu), m_menu(menu) {
    menu->itemAdded(this);
    menu->changed();
}

MenuItem::~MenuItem() {
    m_menu->itemGone(this);
    m_menu->changed();
}

void MenuItem::Click() {
    if (OnClick)
        OnClick(*this);
}

PopupMenu::PopupMenu(Component* owner) : Component(owner) {}

PopupMenu::~PopupMenu() {
    // A menu going away is no change to show.
    OnChange = nullptr;
    // The items leave the list while it still exists.
    destroyComponents();
}

void PopupMenu::itemGone(MenuItem* item) {
    std::erase(m_items, item);
}

void PopupMenu::changed() {
    if (OnChange)
        OnChange(*this);
}

void PopupMenu::Popup(int x, int y) {
    Backend& backend = application().backend();
    MenuItem* chosen = backend.popupMenu(*this, {x, y});
    if (!chosen)
        return;
    // As a menu command the choice comes after the event that opened the menu is finished.
    std::weak_ptr<void> alive = chosen->lifetime();
    backend.post([chosen, alive] {
        if (!alive.expired())
            chosen->Click();
    });
}

} // namespace horavell
