#include "toolkit/qt/QtInputs.h"

#include "toolkit/BitBtn.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Edit.h"
#include "toolkit/RadioButton.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/qt/QtDelivery.h"
#include "toolkit/qt/QtLook.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

namespace horavell {

namespace {

class ButtonPeer final : public QtPeer {
public:
    ButtonPeer(QtDelivery& backend, Button& button, QWidget* parent)
        : QtPeer(backend, button, new QPushButton(parent)), m_button(button) {
        push().setFocusPolicy(Qt::StrongFocus);
        push().setAutoDefault(false);
        QObject::connect(&push(), &QPushButton::clicked,
                         [this] { this->backend().deliver([this] { m_button.Click(); }); });
        build();
        setDefault(button.Default());
    }

    void setText(const std::string& text) override {
        push().setText(toQString(text));
        // The form handles the letters after "&" (Form::KeyDown); Qt's own mnemonic would
        // click the button a second time.
        push().setShortcut(QKeySequence());
    }
    void setDefault(bool) override { showDefaultButton(*widget()->window()); }

    void refresh() override {
        if (m_button.controlKind() != ControlKind::BitBtn)
            return;
        const auto& bitBtn = static_cast<const BitBtn&>(m_button);
        const Bitmap& glyph = bitBtn.Glyph();
        QIcon icon;
        if (!glyph.empty()) {
            // A glyph of two images holds the normal one and, beside it, the disabled one.
            const int images = std::max(1, std::min(bitBtn.NumGlyphs(), glyph.width));
            const int width = glyph.width / images;
            const QImage normal = toQImage(glyph, 0, width);
            icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
            if (images >= 2)
                icon.addPixmap(QPixmap::fromImage(toQImage(glyph, width, width)), QIcon::Disabled);
            push().setIconSize(normal.size());
        }
        push().setIcon(icon);
    }

protected:
    bool fillsBackground() const override { return false; }
    QPalette::ColorRole textRole() const override { return QPalette::ButtonText; }

private:
    QPushButton& push() const { return *static_cast<QPushButton*>(widget()); }
    Button& m_button;
};

class RadioPeer final : public QtPeer {
public:
    RadioPeer(QtDelivery& backend, RadioButton& radio, QWidget* parent)
        : QtPeer(backend, radio, new QRadioButton(parent)), m_radio(radio) {
        // Qt's own exclusivity among the buttons of one parent is the control's radio group.
        button().setAutoExclusive(true);
        button().setFocusPolicy(Qt::StrongFocus);
        QObject::connect(&button(), &QRadioButton::clicked, [this] {
            this->backend().deliver([this] { m_radio.Click(); });
            setChecked(m_radio.Checked());
        });
        // Assistive technology toggles the button without a click. Once the change is over (a
        // click reports itself right after it), a button that is on while its control is not
        // was turned on that way: it is the click that the user asked for.
        QObject::connect(&button(), &QRadioButton::toggled, [this](bool on) {
            if (!on || m_updating)
                return;
            QTimer::singleShot(0, &button(), [this] {
                if (button().isChecked() && !m_radio.Checked()) {
                    this->backend().deliver([this] { m_radio.Click(); });
                    setChecked(m_radio.Checked());
                }
            });
        });
        build();
        setChecked(radio.Checked());
    }

    void setText(const std::string& text) override {
        button().setText(toQString(text));
        button().setShortcut(QKeySequence());
    }
    void setChecked(bool checked) override {
        if (button().isChecked() == checked)
            return;
        // An exclusive button refuses to be unchecked by itself; the control may uncheck
        // them all.
        m_updating = true;
        button().setAutoExclusive(checked);
        button().setChecked(checked);
        button().setAutoExclusive(true);
        m_updating = false;
    }

private:
    QRadioButton& button() const { return *static_cast<QRadioButton*>(widget()); }
    RadioButton& m_radio;
    bool m_updating = false;
};

class CheckPeer final : public QtPeer {
public:
    CheckPeer(QtDelivery& backend, CheckBox& check, QWidget* parent)
        : QtPeer(backend, check, new QCheckBox(parent)), m_check(check) {
        box().setFocusPolicy(Qt::StrongFocus);
        // Every way the box turns over (a click, Space, assistive technology's toggle) is one
        // click of the control; the box then shows what the control decided.
        QObject::connect(&box(), &QCheckBox::toggled, [this](bool on) {
            if (m_updating || on == m_check.Checked())
                return;
            this->backend().deliver([this] { m_check.Click(); });
            setChecked(m_check.Checked());
        });
        build();
        setChecked(check.Checked());
    }

    void setText(const std::string& text) override {
        box().setText(toQString(text));
        box().setShortcut(QKeySequence());
    }
    void setChecked(bool checked) override {
        m_updating = true;
        box().setChecked(checked);
        m_updating = false;
    }

private:
    QCheckBox& box() const { return *static_cast<QCheckBox*>(widget()); }
    CheckBox& m_check;
    bool m_updating = false;
};

// The slider. Input comes as QAbstractSlider's actions, each mapped onto the control's scroll
// codes, so the control clamps and fires OnChange; afterwards the widget shows the control's
// position whatever Qt computed. Right is towards Max whatever the direction of the desktop.
class ScrollBarPeer final : public QtPeer {
public:
    ScrollBarPeer(QtDelivery& backend, ScrollBar& bar, QWidget* parent)
        : QtPeer(backend, bar, new QScrollBar(Qt::Horizontal, parent)), m_bar(bar) {
        QScrollBar& qbar = scrollBar();
        qbar.setInvertedAppearance(false);
        qbar.setInvertedControls(false);
        qbar.setFocusPolicy(Qt::StrongFocus);
        qbar.setTracking(true);
        QObject::connect(&qbar, &QScrollBar::actionTriggered, [this](int action) {
            onAction(static_cast<QAbstractSlider::SliderAction>(action));
        });
        QObject::connect(&qbar, &QScrollBar::sliderReleased, [this] {
            const int position = scrollBar().sliderPosition();
            scroll(ScrollCode::ThumbPosition, position);
            scroll(ScrollCode::EndScroll, 0);
        });
        // A value set from outside the scroll bar's own actions (assistive technology sets it
        // directly) moves the thumb there, as a drag does.
        QObject::connect(&qbar, &QScrollBar::valueChanged, [this](int value) {
            if (m_updating || m_inAction || value == m_bar.Position())
                return;
            scroll(ScrollCode::ThumbPosition, value);
            scroll(ScrollCode::EndScroll, 0);
        });
        // A Windows scroll bar control ignores the mouse wheel.
        qbar.installEventFilter(&m_wheel);
        build();
        setScrollRange(bar.Min(), bar.Max(), bar.LargeChange());
        setScrollPosition(bar.Position());
    }

    void setText(const std::string&) override {}
    void setScrollRange(int min, int max, int largeChange) override {
        m_updating = true;
        scrollBar().setRange(min, max);
        scrollBar().setPageStep(std::max(1, largeChange));
        m_updating = false;
        setScrollPosition(m_bar.Position());
    }
    void setScrollPosition(int position) override {
        if (m_inAction) {
            // Qt takes the slider position as the value once the action's signal returns.
            scrollBar().setSliderPosition(position);
            return;
        }
        m_updating = true;
        scrollBar().setValue(position);
        m_updating = false;
    }

protected:
    bool fillsBackground() const override { return false; }

private:
    struct WheelFilter : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            return event->type() == QEvent::Wheel;
        }
    };

    QScrollBar& scrollBar() const { return *static_cast<QScrollBar*>(widget()); }

    void onAction(QAbstractSlider::SliderAction action) {
        if (m_updating)
            return;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return scroll(ScrollCode::LineLeft, 0);
        case QAbstractSlider::SliderSingleStepAdd:
            return scroll(ScrollCode::LineRight, 0);
        case QAbstractSlider::SliderPageStepSub:
            return scroll(ScrollCode::PageLeft, 0);
        case QAbstractSlider::SliderPageStepAdd:
            return scroll(ScrollCode::PageRight, 0);
        case QAbstractSlider::SliderToMinimum:
            return scroll(ScrollCode::ToMin, 0);
        case QAbstractSlider::SliderToMaximum:
            return scroll(ScrollCode::ToMax, 0);
        case QAbstractSlider::SliderMove:
            return scroll(ScrollCode::ThumbTrack, scrollBar().sliderPosition());
        case QAbstractSlider::SliderNoAction:
            return;
        }
    }

    void scroll(ScrollCode code, int thumbPosition) {
        m_inAction = true;
        backend().deliver([&] { m_bar.Scroll(code, thumbPosition); });
        m_inAction = false;
        scrollBar().setSliderPosition(m_bar.Position());
    }

    ScrollBar& m_bar;
    WheelFilter m_wheel;
    bool m_inAction = false;
    bool m_updating = false;
};

class EditPeer final : public QtPeer {
public:
    EditPeer(QtDelivery& backend, Edit& edit, QWidget* parent)
        : QtPeer(backend, edit, new QLineEdit(parent)), m_edit(edit) {
        lineEdit().setFocusPolicy(Qt::StrongFocus);
        // Every change of the text that the program did not make: typing, pasting, and text
        // that assistive technology sets or inserts.
        QObject::connect(&lineEdit(), &QLineEdit::textChanged, [this](const QString& text) {
            std::string changed = fromQString(text);
            if (changed != m_edit.Text())
                this->backend().deliver([&] { m_edit.textEdited(changed); });
        });
        lineEdit().installEventFilter(&m_clickSelect);
        build();
    }

    // Given the focus by the program or by Tab, a field selects its whole text, so typing
    // replaces it; also when the window becomes active only afterwards.
    void setFocus() override {
        QtPeer::setFocus();
        lineEdit().selectAll();
    }

    void setText(const std::string& text) override {
        const QString shown = toQString(text);
        if (lineEdit().text() != shown)
            lineEdit().setText(shown);
    }

protected:
    std::string shownText() const override { return m_edit.Text(); }
    bool fillsBackground() const override { return false; }
    QPalette::ColorRole textRole() const override { return QPalette::Text; }

private:
    // A click that gave the field the focus selects its whole text once the button is up (the
    // press has put the caret where it fell), unless the user dragged over a part of it.
    struct ClickSelect : QObject {
        explicit ClickSelect(const Edit& edit) : m_edit(edit) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            switch (event->type()) {
            case QEvent::FocusIn:
                m_armed = m_edit.SelectAllOnClick() &&
                          static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
                break;
            case QEvent::MouseButtonRelease:
                if (auto* field = static_cast<QLineEdit*>(watched);
                    m_armed && !field->hasSelectedText())
                    field->selectAll();
                m_armed = false;
                break;
            case QEvent::FocusOut:
                m_armed = false;
                break;
            default:
                break;
            }
            return false;
        }
        const Edit& m_edit;
        bool m_armed = false;
    };

    QLineEdit& lineEdit() const { return *static_cast<QLineEdit*>(widget()); }
    Edit& m_edit;
    ClickSelect m_clickSelect{m_edit};
};

} // namespace

std::unique_ptr<QtPeer> makeInputPeer(QtDelivery& backend, Control& control, QWidget* parent) {
    switch (control.controlKind()) {
    case ControlKind::Button:
    case ControlKind::BitBtn:
        return std::make_unique<ButtonPeer>(backend, static_cast<Button&>(control), parent);
    case ControlKind::RadioButton:
        return std::make_unique<RadioPeer>(backend, static_cast<RadioButton&>(control), parent);
    case ControlKind::CheckBox:
        return std::make_unique<CheckPeer>(backend, static_cast<CheckBox&>(control), parent);
    case ControlKind::ScrollBar:
        return std::make_unique<ScrollBarPeer>(backend, static_cast<ScrollBar&>(control), parent);
    case ControlKind::Edit:
        return std::make_unique<EditPeer>(backend, static_cast<Edit&>(control), parent);
    default:
        return nullptr;
    }
}

} // namespace horavell
