#include "toolkit/qt/QtKeyboard.h"

#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/qt/QtPeer.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace horavell {

std::optional<Key> toKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace:
        return Key::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return Key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Escape:
        return Key::Escape;
    case Qt::Key_Space:
        return Key::Space;
    case Qt::Key_PageUp:
        return Key::PageUp;
    case Qt::Key_PageDown:
        return Key::PageDown;
    case Qt::Key_End:
        return Key::End;
    case Qt::Key_Home:
        return Key::Home;
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_F4:
        return Key::F4;
    default:
        break;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<Key>(qtKey); // Qt's codes of letters and digits are their ASCII
    return std::nullopt;
}

ShiftState toShiftState(int qtModifiers) {
    ShiftState shift = ssNone;
    if (qtModifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (qtModifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (qtModifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    return shift;
}

namespace {

// The first character of the event's text as a character of the program; 0 for none or a
// control character.
char textChar(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    const char16_t unit = text.at(0).unicode();
    if (unit < 0x20 || unit == 0x7F)
        return 0;
    return unit < 0x100 ? static_cast<char>(unit) : '?';
}

} // namespace

char typedChar(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::AltModifier)
        return 0;
    const int key = event.key();
    if (modifiers & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return static_cast<char>(key - Qt::Key_A + 1);
        return 0;
    }
    switch (key) {
    case Qt::Key_Backspace:
        return '\b';
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return '\r';
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return '\t';
    case Qt::Key_Delete:
        return 0; // X11 gives it the text 0x7F; Windows types nothing
    default:
        break;
    }
    return textChar(event);
}

namespace {

// The character Qt's line edit types of its own for a key press: the event's text, unless Ctrl
// is held without Alt. It types it with Alt held, where the program's keyboard road counts no
// character; nor can the road rely on Alt, which Qt may believe held after key events that
// another client sent to the window.
char insertedByLineEdit(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier))
        return 0;
    return textChar(event);
}

// What the field does with another character's command.
void follow(QLineEdit& field, EditCommand command, char ch) {
    switch (command) {
    case EditCommand::None:
        return;
    case EditCommand::Insert:
        field.insert(QString(QChar(static_cast<unsigned char>(ch))));
        return;
    case EditCommand::Backspace:
        field.backspace();
        return;
    case EditCommand::Copy:
        field.copy();
        return;
    case EditCommand::Paste:
        field.paste();
        return;
    case EditCommand::Cut:
        field.cut();
        return;
    case EditCommand::Undo:
        field.undo();
        return;
    }
}

} // namespace

bool handleFormKey(Form& form, const QKeyEvent& event) {
    const char typed = typedChar(event);
    KeyRoute route = form.routeKey(toKey(event.key()), toShiftState(event.modifiers()), typed);
    // A handler may have deleted the form: a dropped key touches it no more.
    if (route.action == KeyRoute::Action::Drop)
        return true;
    // A key that types nothing for the form, left to a line edit that would insert a character
    // anyway: the character meets the field's key filter first, as every typed one does.
    const Control* focus = form.ActiveControl();
    if (route.action == KeyRoute::Action::Native && !typed && focus &&
        qobject_cast<QLineEdit*>(qtWidget(*focus)))
        if (const char inserted = insertedByLineEdit(event))
            route = form.routeChar(inserted);
    switch (route.action) {
    case KeyRoute::Action::Drop:
        return true;
    case KeyRoute::Action::Native:
        return false;
    case KeyRoute::Action::Edit:
        if (auto* field = qobject_cast<QLineEdit*>(qtWidget(*route.field)))
            follow(*field, route.command, route.ch);
        return true;
    }
    return true;
}

} // namespace horavell
