#pragma once

#include "toolkit/Component.h"
#include "toolkit/Events.h"
#include "toolkit/Graphics.h"

#include <string>
#include <vector>

namespace horavell {

class PopupMenu;

// One item of a popup menu, created with the menu as owner: `new MenuItem(menu)` appends it.
// "&" marks the letter that chooses it while the menu is open.
class MenuItem : public Component {
public:
    explicit MenuItem(PopupMenu* menu);
    ~MenuItem() override;

    PopupMenu& menu() const { return *m_menu; }

    const std::string& Caption() const { return m_caption; }
    void setCaption(const std::string& caption) { change(m_caption, caption); }
    bool Checked() const { return m_checked; }
    void setChecked(bool checked) { change(m_checked, checked); }
    // The item stands for an option that is on while it bears a check mark. The program's own
    // menu shows the mark only; a menu drawn by a notification area shows a check box.
    bool Checkable() const { return m_checkable; }
    void setCheckable(bool checkable) { change(m_checkable, checkable); }
    // The item heads a new column to the right of the previous one, with no dividing line.
    bool Break() const { return m_break; }
    void setBreak(bool columnBreak) { change(m_break, columnBreak); }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { change(m_enabled, enabled); }
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { change(m_visible, visible); }

    NotifyEvent OnClick;
    void Click();

private:
    template <typename T>
    void change(T& member, const T& value);

    PopupMenu* m_menu;
    std::string m_caption;
    bool m_checked = false;
    bool m_checkable = false;
    bool m_break = false;
    bool m_enabled = true;
    bool m_visible = true;
};

class PopupMenu : public Component {
public:
    explicit PopupMenu(Component* owner);
    ~PopupMenu() override;

    // The items in menu order.
    const std::vector<MenuItem*>& Items() const { return m_items; }

    // Shows the menu at a screen point and returns when it has closed. The events of the
    // application keep being dispatched meanwhile. The chosen item's OnClick then runs as a
    // menu command of its own, posted to the queue: after Popup has returned and the event that
    // opened the menu is finished.
    void Popup(int x, int y);

    // An item was added, changed or removed; for whoever shows the menu elsewhere as well.
    NotifyEvent OnChange;

private:
    friend class MenuItem;
    void changed();
    void itemAdded(MenuItem* item) { m_items.push_back(item); }
    void itemGone(MenuItem* item);

    std::vector<MenuItem*> m_items;
};

template <typename T>
void MenuItem::change(T& member, const T& value) {
    if (member == value)
        return;
    member = value;
    m_menu->changed();
}

} // namespace horavell
