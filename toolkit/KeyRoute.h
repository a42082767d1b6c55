#pragma once

namespace horavell {

class Edit;

// What an edit field does with a character typed into it: the system's edit commands for the
// control characters that stand for them, the character itself for a printable one.
enum class EditCommand {
    None,      // another control character: nothing
    Insert,    // a printable character, in place of the selection
    Backspace, // 0x08: the selection, or else the character before the caret, goes
    Copy,      // 0x03 (Ctrl+C)
    Paste,     // 0x16 (Ctrl+V)
    Cut,       // 0x18 (Ctrl+X)
    Undo,      // 0x1A (Ctrl+Z)
};

constexpr EditCommand editCommand(char ch) {
    switch (ch) {
    case '\b':
        return EditCommand::Backspace;
    case 0x03:
        return EditCommand::Copy;
    case 0x16:
        return EditCommand::Paste;
    case 0x18:
        return EditCommand::Cut;
    case 0x1A:
        return EditCommand::Undo;
    default:
        return static_cast<unsigned char>(ch) >= 0x20 ? EditCommand::Insert : EditCommand::None;
    }
}

// What the native side does with a key press once the form's keyboard road has seen it.
struct KeyRoute {
    enum class Action {
        Drop,   // the form used the key, or it must go no further: nothing more happens
        Native, // the native window goes on with the key as it came
        Edit,   // `field` carries out `command` (with `ch`) in place of the typed character
    };
    Action action = Action::Native;
    Edit* field = nullptr;
    EditCommand command = EditCommand::None;
    char ch = 0;

    bool operator==(const KeyRoute&) const = default;
};

} // namespace horavell
