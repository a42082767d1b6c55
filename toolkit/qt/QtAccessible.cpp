#include "toolkit/qt/QtAccessible.h"

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/qt/QtLook.h"
#include "toolkit/qt/QtMenuPopup.h"
#include "toolkit/qt/QtPeer.h"

#include <utility>
#include <vector>

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace horavell {

namespace {

// A control's accessible name: its own, else its caption as it reads (without the "&" marks).
QString accessibleNameOf(const Control& control) {
    if (!control.AccessibleName().empty())
        return toQString(control.AccessibleName());
    return withoutMnemonics(toQString(control.Caption()));
}

// A painted control of its kind, named by its accessible name; one that reads as one text
// (AccessibleText) is a static text of that text, with nothing in it.
class PaintedAccessible : public QAccessibleWidget {
public:
    PaintedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::Role role() const override {
        return oneText().isEmpty() ? QAccessibleWidget::role() : QAccessible::StaticText;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QtPeer* peer = peerOf(widget());
        if (!peer)
            return {};
        const QString whole = oneText();
        return whole.isEmpty() ? accessibleNameOf(peer->control()) : whole;
    }
    int childCount() const override {
        return oneText().isEmpty() ? QAccessibleWidget::childCount() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        return oneText().isEmpty() ? QAccessibleWidget::child(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return oneText().isEmpty() ? QAccessibleWidget::indexOfChild(child) : -1;
    }

private:
    QString oneText() const {
        const QtPeer* peer = peerOf(widget());
        return peer ? toQString(peer->control().AccessibleText()) : QString();
    }
};

// The slider: named by its accessible name, its value the words of its ValueText, which a
// screen reader speaks as the bar's description (its value, read the moment it changes). A bar
// with words offers no numeric value: a screen reader would speak the number and a percentage
// of the range in place of the words. The increase and decrease actions are the arrows.
class SliderAccessible : public QAccessibleWidget {
public:
    explicit SliderAccessible(QScrollBar& bar) : QAccessibleWidget(&bar, QAccessible::Slider) {}

    QString text(QAccessible::Text kind) const override {
        const QtPeer* peer = peerOf(widget());
        if (!peer)
            return {};
        const auto& bar = static_cast<const ScrollBar&>(peer->control());
        switch (kind) {
        case QAccessible::Name:
            return accessibleNameOf(bar);
        case QAccessible::Description:
        case QAccessible::Value:
            return toQString(bar.ValueText());
        default:
            return QAccessibleWidget::text(kind);
        }
    }
    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        auto& bar = *static_cast<QScrollBar*>(widget());
        if (name == increaseAction())
            bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (name == decreaseAction())
            bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (name == setFocusAction())
            bar.setFocus(Qt::OtherFocusReason);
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
    // An option is a check box: Qt 6.4's AT-SPI bridge knows no check menu item and tells no
    // checkable state, so a screen reader would call an unchecked option a plain command.
    QAccessible::Role role() const override {
        const MenuPopup::Entry* shown = entry();
        return shown && shown->checkable ? QAccessible::CheckBox : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const MenuPopup::Entry* shown = entry();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        state.checkable = shown->checkable;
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

// The program's open popup menu, if any: a window of its own that Qt's application interface
// leaves out of its windows (it skips popups).
MenuPopup* openPopup() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* popup = dynamic_cast<MenuPopup*>(window); popup && popup->isVisible())
            return popup;
    return nullptr;
}

// The application: its windows as Qt lists them, and after them the open popup menu, so that
// the menu is part of the program's tree as a screen reader walks it.
class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + popupCount(); }
    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index == windows && popupCount())
            return QAccessible::queryAccessibleInterface(openPopup());
        return QAccessibleApplication::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && child->object() && child->object() == openPopup())
            return QAccessibleApplication::childCount();
        return QAccessibleApplication::indexOfChild(child);
    }

private:
    static int popupCount() { return openPopup() ? 1 : 0; }
};

// What the program has a screen reader speak of a change that no focused control shows: a
// notification of that text, shown the moment it is made. Each is an object of its own, so
// that no reader's cache holds an older text under its name.
class AnnouncementAccessible : public QAccessibleInterface {
public:
    explicit AnnouncementAccessible(const QString& text) : m_text(text) {}

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QWidget* active = QApplication::activeWindow();
        return active ? active->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(qApp);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? m_text : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QString m_text;
};

// Qt's AT-SPI bridge warns of every value-change event of a control that offers no numeric
// value, and a QScrollBar sends one with each move, also when its accessible interface offers
// words instead (SliderAccessible). The warning says nothing about the program: it is dropped.
QtMessageHandler previousMessageHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category &&
        qstrcmp(context.category, "qt.accessibility.atspi") == 0 &&
        message.startsWith(u"ValueChanged event and no ValueInterface"))
        return;
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    if (object == qApp)
        return new ApplicationAccessible;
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
    case ControlKind::ScrollBar:
        if (auto* bar = qobject_cast<QScrollBar*>(widget);
            bar && !static_cast<const ScrollBar&>(peer->control()).ValueText().empty())
            return new SliderAccessible(*bar);
        return nullptr;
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
        previousMessageHandler = qInstallMessageHandler(filterMessages);
        return true;
    }();
    (void)installed;
}

void announceNameChanged(QWidget& widget) {
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

namespace {

// An announcement made before the screen reader can take it: while the bridge is not up, or no
// window of the program has had the keyboard yet (the rate of the settings file, told while
// the program starts, when the bridge's connection may still be on its way). Told the moment
// the bridge is up and a window of the program has the keyboard.
class PendingAnnouncement : public QAccessible::ActivationObserver {
public:
    PendingAnnouncement() {
        QAccessible::installActivationObserver(this);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [this](QWindow* now) {
            if (now)
                tell();
        });
    }
    void accessibilityActiveChanged(bool active) override {
        if (active)
            tell();
    }
    static bool ready() {
        return QAccessible::isActive() && QGuiApplication::focusWindow() != nullptr;
    }
    std::string text;

private:
    void tell() {
        if (!text.empty() && ready())
            announceText(std::exchange(text, {}));
    }
};

} // namespace

void announceText(const std::string& text) {
    static PendingAnnouncement pending;
    if (!PendingAnnouncement::ready()) {
        pending.text = text;
        return;
    }
    // The one before goes once its successor has been told: a screen reader may still be
    // reading it when the next is shown.
    static QAccessible::Id previous = 0;
    const QAccessible::Id id =
        QAccessible::registerAccessibleInterface(new AnnouncementAccessible(toQString(text)));
    QAccessibleEvent shown(QAccessible::accessibleInterface(id), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    if (previous)
        QAccessible::deleteAccessibleInterface(previous);
    previous = id;
}

} // namespace horavell
