#include "toolkit/qt/QtPeer.h"

#include "toolkit/Button.h"
#include "toolkit/qt/QtDelivery.h"
#include "toolkit/qt/QtLook.h"

#include <unordered_map>

#include <QApplication>
#include <QPushButton>

namespace horavell {

namespace {

std::unordered_map<const QWidget*, QtPeer*>& peers() {
    static std::unordered_map<const QWidget*, QtPeer*> all;
    return all;
}

// The application's palette with every role set, so that a widget inherits none of its
// parent's.
QPalette desktopPalette() {
    const QPalette source = QApplication::palette();
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorGroup = static_cast<QPalette::ColorGroup>(group);
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            palette.setBrush(colorGroup, colorRole, source.brush(colorGroup, colorRole));
        }
    return palette;
}

} // namespace

QtPeer* peerOf(const QWidget* widget) {
    const auto found = peers().find(widget);
    return found == peers().end() ? nullptr : found->second;
}

void showDefaultButton(QWidget& window) {
    const auto buttons = window.findChildren<QPushButton*>();
    auto* focused = qobject_cast<QPushButton*>(window.focusWidget());
    if (focused && !buttons.contains(focused))
        focused = nullptr;
    for (QPushButton* button : buttons) {
        const QtPeer* peer = peerOf(button);
        if (!peer)
            continue;
        const auto& control = static_cast<const Button&>(peer->control());
        button->setDefault(focused ? button == focused : control.Default());
    }
}

QWidget* qtWidget(const Control& control) {
    const auto* peer = dynamic_cast<const QtPeer*>(control.peer());
    return peer ? peer->widget() : nullptr;
}

QtPeer::QtPeer(QtDelivery& backend, Control& control, QWidget* widget)
    : m_backend(backend), m_control(control), m_widget(widget) {
    peers()[widget] = this;
    // Positions are the design's, left to right whatever the desktop's direction: "Slower" stays
    // left of the slider and the slider's right arrow goes towards "Faster".
    widget->setLayoutDirection(Qt::LeftToRight);
}

QtPeer::~QtPeer() {
    for (auto it = peers().begin(); it != peers().end();)
        it = it->second == this ? peers().erase(it) : std::next(it);
    delete m_widget.data();
}

void QtPeer::build() {
    setBounds(m_control.BoundsRect());
    setEnabled(m_control.Enabled());
    applyLook();
    setHint(m_control.shownHint());
    setText(shownText());
    refresh();
    accessibilityChanged();
    if (m_control.controlKind() != ControlKind::Form)
        m_widget->setVisible(m_control.Visible());
}

void QtPeer::setBounds(const Rect& bounds) {
    m_widget->setGeometry(toQRect(bounds));
}

void QtPeer::setVisible(bool visible) {
    m_widget->setVisible(visible);
}

void QtPeer::setEnabled(bool enabled) {
    m_widget->setEnabled(enabled);
}

void QtPeer::setText(const std::string&) {
    m_widget->update();
}

void QtPeer::setFont(const Font& font) {
    m_widget->setFont(toQFont(font));
    QPalette palette = m_widget->palette();
    // The desktop's greyed text stays for a disabled control.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, textRole(), systemColor(font.color));
    m_widget->setPalette(palette);
    m_widget->update();
}

void QtPeer::setColor(Color color) {
    const bool fill = fillsBackground();
    m_widget->setAutoFillBackground(fill);
    if (fill) {
        QPalette palette = m_widget->palette();
        palette.setColor(m_widget->backgroundRole(), systemColor(color));
        m_widget->setPalette(palette);
    }
    m_widget->update();
}

void QtPeer::applyLook() {
    // Every role is the desktop's, not inherited: a control on the blue panel is not blue.
    m_widget->setPalette(desktopPalette());
    setFont(m_control.Font());
    setColor(m_control.Color());
}

void QtPeer::setHint(const std::string& hint) {
    m_widget->setToolTip(toQString(hint));
}

void QtPeer::setFocus() {
    // As from the keyboard: an edit field selects its whole text.
    m_widget->setFocus(Qt::TabFocusReason);
    // Qt reports focus changes only within the active window; this one may not be yet.
    showDefaultButton(*m_widget->window());
}

void QtPeer::accessibilityChanged() {
    const QString name = toQString(m_control.AccessibleName());
    if (m_widget->accessibleName() != name)
        m_widget->setAccessibleName(name); // Qt tells assistive technology of the new name
}

void QtPeer::refresh() {
    m_widget->update();
}

bool QtPeer::fillsBackground() const {
    return true;
}

} // namespace horavell
