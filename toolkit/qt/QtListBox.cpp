#include "toolkit/qt/QtListBox.h"

#include "toolkit/ListBox.h"
#include "toolkit/qt/QtDelivery.h"
#include "toolkit/qt/QtLook.h"

#include <functional>

#include <QFocusEvent>
#include <QListWidget>

namespace horavell {

namespace {

// QAbstractItemView makes the first line current when it gets the focus without a current line;
// a Windows list selects nothing until the user does, and neither does the component. The
// focus's own change of line is held back and the component's selection shown again.
class NativeList : public QListWidget {
public:
    using QListWidget::QListWidget;

    bool takingFocus = false;
    std::function<void()> onFocusTaken;

protected:
    void focusInEvent(QFocusEvent* event) override {
        takingFocus = true;
        QListWidget::focusInEvent(event);
        takingFocus = false;
        if (onFocusTaken)
            onFocusTaken();
    }
};

class ListBoxPeer final : public QtPeer {
public:
    ListBoxPeer(QtDelivery& backend, ListBox& list, QWidget* parent)
        : QtPeer(backend, list, new NativeList(parent)), m_list(list) {
        nativeList().onFocusTaken = [this] { showSelection(); };
        widgetList().setFocusPolicy(Qt::StrongFocus);
        widgetList().setSelectionMode(QAbstractItemView::SingleSelection);
        widgetList().setUniformItemSizes(true);
        QObject::connect(&widgetList(), &QListWidget::currentRowChanged, [this](int row) {
            if (m_updating || nativeList().takingFocus)
                return;
            this->backend().deliver([&] { m_list.Select(row); });
            showSelection();
        });
        build();
    }

    void setText(const std::string&) override {}

    void refresh() override {
        m_updating = true;
        QStringList lines;
        for (const std::string& line : m_list.Items())
            lines << toQString(line);
        bool same = widgetList().count() == lines.size();
        for (int i = 0; same && i < lines.size(); ++i)
            same = widgetList().item(i)->text() == lines[i];
        if (!same) {
            widgetList().clear();
            widgetList().addItems(lines);
        }
        m_updating = false;
        accessibilityChanged();
        showSelection();
    }

    // A screen reader reads each line as its cells after their columns' headings.
    void accessibilityChanged() override {
        QtPeer::accessibilityChanged();
        for (int i = 0; i < widgetList().count(); ++i)
            widgetList().item(i)->setData(Qt::AccessibleTextRole,
                                          toQString(m_list.AccessibleItem(i)));
    }

protected:
    bool fillsBackground() const override { return false; }
    QPalette::ColorRole textRole() const override { return QPalette::Text; }

private:
    QListWidget& widgetList() const { return *static_cast<QListWidget*>(widget()); }
    NativeList& nativeList() const { return *static_cast<NativeList*>(widget()); }

    void showSelection() {
        m_updating = true;
        const int index = m_list.ItemIndex();
        widgetList().setCurrentRow(index);
        if (index < 0)
            widgetList().clearSelection();
        m_updating = false;
    }

    ListBox& m_list;
    bool m_updating = false;
};

} // namespace

std::unique_ptr<QtPeer> makeListBoxPeer(QtDelivery& backend, Control& control, QWidget* parent) {
    if (control.controlKind() != ControlKind::ListBox)
        return nullptr;
    return std::make_unique<ListBoxPeer>(backend, static_cast<ListBox&>(control), parent);
}

} // namespace horavell
