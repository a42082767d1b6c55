#pragma once

#include "toolkit/MenuKeyboard.h"

#include <memory>
#include <vector>

#include <QTimer>
#include <QWidget>

namespace horavell {

class MenuItem;
class PopupMenu;

// A popup menu drawn by the program, as a Windows menu is: items top to bottom, an item marked
// Break heading a new column to the right of the previous one with no dividing line, a check
// mark left of a checked item's caption, the letter after "&" underlined. Qt's own QMenu knows no
// column breaks, so the menu is a widget of its own; its keys are the toolkit's menu keyboard
// (toolkit/MenuKeyboard.h), the pointer's moves select and its click chooses. A click
// outside dismisses it, and so does the keyboard focus going elsewhere once the menu had it: a
// compositor that keeps the pointer from an X11 popup (XWayland, where the desktop and the panel
// are Wayland surfaces) still moves the focus on a click beside it. A menu opened while another
// program still holds the pointer (a panel that asks for the menu on its button press) takes the
// keyboard and the pointer once that program lets them go, so that its letters work. Assistive
// technology reads it as a popup menu of items (QtAccessible.h).
class MenuPopup : public QWidget {
public:
    struct Entry {
        MenuItem* item = nullptr;
        std::weak_ptr<void> alive;
        QString caption;
        bool checked = false;
        bool checkable = false; // an option, whose check mark is its state
        bool enabled = true;
        int column = 0;
        QRect rect; // in the popup
    };

    // The visible items of the menu as they are now.
    explicit MenuPopup(const PopupMenu& menu);

    // Shows the menu with its top-left corner at the screen point, or beside it where the menu
    // would leave the screen.
    void popupAt(const QPoint& at);
    // Closed: an item was chosen or the menu dismissed.
    bool finished() const { return m_finished; }
    // The item chosen; nullptr when dismissed or when the item has gone meanwhile.
    MenuItem* choice() const;

    const std::vector<Entry>& entries() const { return m_entries; }
    int selected() const { return m_keys.highlighted(); }
    // Chooses the entry as Enter on it does (nothing for a disabled one); assistive
    // technology's press action on a menu item.
    void choose(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layOut();
    int entryAt(const QPoint& pos) const;
    void select(int index);
    void selectionMoved();
    void focusWindowChanged(QWindow* window);

    MenuKeyboard m_keys;
    std::vector<Entry> m_entries;
    bool m_finished = false;
    // Takes the keyboard and the pointer again for a while after the menu opened.
    QTimer m_regrab;
    int m_regrabs = 0;
    bool m_hasKeyboard = false;
    bool m_hasPointer = false;
    // The menu's window has had the keyboard focus since it opened.
    bool m_hadFocus = false;
    int m_checkWidth = 0;
};

} // namespace horavell
