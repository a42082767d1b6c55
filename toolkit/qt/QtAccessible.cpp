#include "toolkit/qt/QtAccessible.h"

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/qt/QtLook.h"
#include "toolkit/qt/QtPeer.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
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

} // namespace horavell
