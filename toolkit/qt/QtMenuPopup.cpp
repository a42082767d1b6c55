#include "toolkit/qt/QtMenuPopup.h"

#include "toolkit/Graphics.h"
#include "toolkit/Menu.h"
#include "toolkit/qt/QtKeyboard.h"
#include "toolkit/qt/QtLook.h"

#include <algorithm>
#include <cctype>

#include <QAccessible>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <qdrawutil.h>

namespace horavell {

namespace {

constexpr int frameWidth = 3; // the raised border and a pixel of space inside it
constexpr int textGap = 18;   // after the longest caption of a column

// The classic check mark, three pixels thick, centred on `centre`.
void drawCheck(QPainter& painter, QPoint centre, const QColor& color) {
    painter.setPen(color);
    for (int row = 0; row < 3; ++row) {
        const int y = centre.y() - 1 + row;
        painter.drawLine(centre.x() - 3, y, centre.x() - 1, y + 2);
        painter.drawLine(centre.x() - 1, y + 2, centre.x() + 3, y - 2);
    }
}

} // namespace

MenuPopup::MenuPopup(const PopupMenu& menu)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_keys(menu) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(toQFont(horavell::Font{}));
    setAutoFillBackground(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt's own grab for a popup fails while another client holds a grab, and is not tried
    // again: the menu asks for the keyboard and the pointer a few times more, until it has
    // them. It asks its window itself: QWidget's grabs let go before they grab again, and a key
    // or a click that comes in between goes elsewhere.
    m_regrab.setInterval(50);
    connect(&m_regrab, &QTimer::timeout, this, [this] {
        QWindow* window = windowHandle();
        if (!isVisible() || !window || ++m_regrabs > 20) {
            m_regrab.stop();
            return;
        }
        m_hasKeyboard = m_hasKeyboard || window->setKeyboardGrabEnabled(true);
        m_hasPointer = m_hasPointer || window->setMouseGrabEnabled(true);
        if (m_hasKeyboard && m_hasPointer)
            m_regrab.stop();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* window) { focusWindowChanged(window); });
    for (const MenuKeyboard::Item& shown : m_keys.items()) {
        MenuItem* item = shown.item;
        m_entries.push_back({item,
                             item->lifetime(),
                             toQString(item->Caption()),
                             item->Checked(),
                             item->Checkable(),
                             shown.enabled,
                             shown.column,
                             {}});
    }
    layOut();
}

void MenuPopup::layOut() {
    const QFontMetrics metrics(font());
    const int itemHeight = std::max(metrics.height() + 4, 17);
    m_checkWidth = std::max(itemHeight, 18);
    int left = frameWidth;
    int bottom = frameWidth;
    for (std::size_t first = 0; first < m_entries.size();) {
        const int column = m_entries[first].column;
        std::size_t end = first;
        int textWidth = 0;
        while (end < m_entries.size() && m_entries[end].column == column) {
            textWidth = std::max(
                textWidth, metrics.horizontalAdvance(withoutMnemonics(m_entries[end].caption)));
            ++end;
        }
        const int width = m_checkWidth + textWidth + textGap;
        int top = frameWidth;
        for (std::size_t i = first; i < end; ++i) {
            m_entries[i].rect = QRect(left, top, width, itemHeight);
            top += itemHeight;
        }
        bottom = std::max(bottom, top);
        left += width;
        first = end;
    }
    setFixedSize(left + frameWidth, bottom + frameWidth);
}

void MenuPopup::popupAt(const QPoint& at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    QPoint place = at;
    if (place.x() + width() > room.right() + 1)
        place.rx() = at.x() - width();
    if (place.y() + height() > room.bottom() + 1)
        place.ry() = at.y() - height();
    place.rx() =
        std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - width()));
    place.ry() =
        std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - height()));
    move(place);
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    m_regrabs = 0;
    m_hasKeyboard = false;
    m_hasPointer = false;
    m_hadFocus = false;
    m_regrab.start();
    // As Qt's own menus tell assistive technology.
    QAccessibleEvent opened(this, QAccessible::PopupMenuStart);
    QAccessible::updateAccessibility(&opened);
}

MenuItem* MenuPopup::choice() const {
    if (m_keys.chosen() < 0)
        return nullptr;
    const Entry& entry = m_entries[static_cast<std::size_t>(m_keys.chosen())];
    return entry.alive.expired() ? nullptr : entry.item;
}

void MenuPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const bool selected = static_cast<int>(i) == m_keys.highlighted();
        if (selected)
            painter.fillRect(entry.rect, palette().color(QPalette::Highlight));
        const QColor ink = !entry.enabled
                               ? palette().color(QPalette::Disabled, QPalette::WindowText)
                           : selected ? palette().color(QPalette::HighlightedText)
                                      : palette().color(QPalette::WindowText);
        QRect textBox = entry.rect.adjusted(m_checkWidth, 0, 0, 0);
        if (!entry.enabled && !selected) {
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(textBox.translated(1, 1), flags, entry.caption);
        }
        painter.setPen(ink);
        painter.drawText(textBox, flags, entry.caption);
        if (entry.checked)
            drawCheck(painter,
                      QPoint(entry.rect.left() + m_checkWidth / 2, entry.rect.center().y()), ink);
    }
}

int MenuPopup::entryAt(const QPoint& pos) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].rect.contains(pos))
            return static_cast<int>(i);
    return -1;
}

void MenuPopup::select(int index) {
    if (index == m_keys.highlighted())
        return;
    m_keys.highlight(index);
    selectionMoved();
}

void MenuPopup::selectionMoved() {
    update();
    const int index = m_keys.highlighted();
    if (index < 0 || !QAccessible::isActive())
        return;
    // Assistive technology hears of the item (a screen reader speaks it).
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(this);
    if (QAccessibleInterface* item = menu ? menu->child(index) : nullptr) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void MenuPopup::mouseMoveEvent(QMouseEvent* event) {
    select(entryAt(event->position().toPoint()));
}

void MenuPopup::mouseReleaseEvent(QMouseEvent* event) {
    const int index = entryAt(event->position().toPoint());
    if (index >= 0)
        choose(index);
}

void MenuPopup::choose(int index) {
    if (m_keys.choose(index))
        hide();
}

void MenuPopup::keyPressEvent(QKeyEvent* event) {
    const std::optional<Key> key = toKey(event->key());
    // Ctrl and a letter types a control character, which marks no item.
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    if (!key || (control && std::isalnum(static_cast<int>(*key)))) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int before = m_keys.highlighted();
    const MenuKeyboard::Outcome outcome = m_keys.press(*key);
    if (outcome != MenuKeyboard::Outcome::Open) {
        hide();
        return;
    }
    if (m_keys.highlighted() != before)
        selectionMoved();
}

void MenuPopup::focusWindowChanged(QWindow* window) {
    if (!isVisible())
        return;
    QWindow* own = windowHandle();
    if (own && window == own)
        m_hadFocus = true;
    else if (m_hadFocus)
        hide();
}

void MenuPopup::hideEvent(QHideEvent* event) {
    m_finished = true;
    m_regrab.stop();
    if (QWindow* window = windowHandle()) {
        if (m_hasKeyboard)
            window->setKeyboardGrabEnabled(false);
        if (m_hasPointer)
            window->setMouseGrabEnabled(false);
    }
    m_hasKeyboard = false;
    m_hasPointer = false;
    QAccessibleEvent closed(this, QAccessible::PopupMenuEnd);
    QAccessible::updateAccessibility(&closed);
    QWidget::hideEvent(event);
}

} // namespace horavell
