#include "toolkit/qt/QtAccessible.h"

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/qt/QtLook.h"
#include "toolkit/qt/QtMenuPopup.h"
#include "toolkit/qt/QtPeer.h"

#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace horavell {

namespace {

// A painted control, named by its caption as it reads (without the "&" marks).
class PaintedAccessible : public QAccessibleWidget {
public:
    PaintedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QtPeer* peer = peerOf(widget());
        return peer ? withoutMnemonics(toQString(peer->control().Caption())) : QString();
    }
};

// One item of the program's popup menu; the items are no objects of their own, so each is an
// interface that the menu's own one registers and deletes.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(MenuPopup& popup, int index) : m_popup(&popup), m_index(index) {}

    bool isValid() const override { return entry() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_popup ? m_popup->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_popup ? QAccessible::queryAccessibleInterface(m_popup.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        const MenuPopup::Entry* shown = entry();
        return shown && kind == QAccessible::Name ? withoutMnemonics(shown->caption) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const MenuPopup::Entry* shown = entry();
        if (!shown)
            return {};
        return {m_popup->mapToGlobal(shown->rect.topLeft()), shown->rect.size()};
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const MenuPopup::Entry* shown = entry();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        state.checked = shown->checked;
        state.disabled = !shown->enabled;
        state.focusable = true;
        state.focused = m_popup->selected() == m_index;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && m_popup)
            m_popup->choose(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    const MenuPopup::Entry* entry() const {
        if (!m_popup || m_index >= static_cast<int>(m_popup->entries().size()))
            return nullptr;
        return &m_popup->entries()[static_cast<std::size_t>(m_index)];
    }

    QPointer<MenuPopup> m_popup;
    int m_index;
};

// The program's popup menu: its items in their order, the selected one focused.
class MenuAccessible : public QAccessibleWidget {
public:
    explicit MenuAccessible(MenuPopup& popup)
        : QAccessibleWidget(&popup, QAccessible::PopupMenu),
          m_items(popup.entries().size(), QAccessible::Id{}) {}
    ~MenuAccessible() override {
        for (const QAccessible::Id id : m_items)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(m_items.size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        QAccessible::Id& id = m_items[static_cast<std::size_t>(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new MenuItemAccessible(popup(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* item) const override {
        for (int index = 0; index < childCount(); ++index)
            if (m_items[static_cast<std::size_t>(index)] &&
                QAccessible::accessibleInterface(m_items[static_cast<std::size_t>(index)]) == item)
                return index;
        return -1;
    }
    QAccessibleInterface* focusChild() const override { return child(popup().selected()); }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int index = 0; index < childCount(); ++index)
            if (child(index)->rect().contains(x, y))
                return child(index);
        return nullptr;
    }

private:
    MenuPopup& popup() const { return *static_cast<MenuPopup*>(widget()); }

    mutable std::vector<QAccessible::Id> m_items;
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* popup = dynamic_cast<MenuPopup*>(widget))
        return new MenuAccessible(*popup);
    const QtPeer* peer = peerOf(widget);
    if (!peer)
        return nullptr;
    switch (peer->control().controlKind()) {
    case ControlKind::Label:
        return new PaintedAccessible(widget, QAccessible::StaticText);
    case ControlKind::Panel:
        return new PaintedAccessible(widget, QAccessible::Pane);
    case ControlKind::GroupBox:
        return new PaintedAccessible(widget, QAccessible::Grouping);
    case ControlKind::Image:
        return new PaintedAccessible(widget, QAccessible::Graphic);
    case ControlKind::Form: {
        // Named by its caption, as Qt names every window.
        const Form& form = static_cast<const Form&>(peer->control());
        const bool main = form.application().MainForm() == &form;
        return new QAccessibleWidget(widget, main ? QAccessible::Window : QAccessible::Dialog);
    }
    default:
        return nullptr; // Qt's own interface for its own widget
    }
}

} // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    (void)installed;
}

void announceNameChanged(QWidget& widget) {
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void announceMenuSelection(MenuPopup& popup, int index) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(&popup);
    if (QAccessibleInterface* item = menu ? menu->child(index) : nullptr) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace horavell
