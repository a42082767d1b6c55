#include "platform/linux/IniText.h"

#include "core/AsciiCase.h"

namespace horavell {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

enum class LineKind { Blank, Comment, Section, Key, Other };

// One line of the text: where it lies, what it is, and for a section or a key its name.
struct Line {
    std::size_t begin = 0;      // first character
    std::size_t contentEnd = 0; // where the line ending starts
    std::size_t end = 0;        // after the line ending
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::size_t valueBegin = 0; // a key's: after its "="
};

Line classify(std::string_view text, std::size_t begin) {
    Line line;
    line.begin = begin;
    const std::size_t newline = text.find('\n', begin);
    line.end = newline == std::string_view::npos ? text.size() : newline + 1;
    line.contentEnd = newline == std::string_view::npos ? text.size() : newline;
    // A CR that ends the text counts as the ending of its line too, so that the LF that a write
    // may add after it does not change what the line holds.
    if (line.contentEnd > begin && text[line.contentEnd - 1] == '\r') {
        --line.contentEnd;
    }
    // A UTF-8 byte-order mark that opens the text is not part of the first line.
    std::size_t contentBegin = begin;
    if (begin == 0 && text.starts_with(ByteOrderMark)) {
        contentBegin = ByteOrderMark.size();
    }
    const std::string_view content = text.substr(contentBegin, line.contentEnd - contentBegin);
    const std::string_view trimmed = trim(content);
    if (trimmed.empty()) {
        line.kind = LineKind::Blank;
    } else if (trimmed.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (trimmed.front() == '[') {
        line.kind = LineKind::Section;
        const std::string_view inside = trimmed.substr(1);
        line.name = trim(inside.substr(0, inside.find(']')));
    } else if (const std::size_t equals = content.find('='); equals != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.name = trim(content.substr(0, equals));
        line.valueBegin = contentBegin + equals + 1;
    }
    return line;
}

// Where a section and a key of it lie in the text.
struct Place {
    std::optional<Line> section;
    std::optional<Line> key;
    std::optional<Line> lastEntry; // the section's last line that is neither blank nor a comment
};

Place locate(std::string_view text, std::string_view section, std::string_view key) {
    Place place;
    for (std::size_t at = 0; at < text.size();) {
        const Line line = classify(text, at);
        at = line.end;
        if (line.kind == LineKind::Section) {
            if (place.section) {
                break;
            }
            if (equalsIgnoringAsciiCase(line.name, section)) {
                place.section = line;
                place.lastEntry = line;
            }
            continue;
        }
        if (!place.section || line.kind == LineKind::Blank || line.kind == LineKind::Comment) {
            continue;
        }
        place.lastEntry = line;
        if (line.kind == LineKind::Key && equalsIgnoringAsciiCase(line.name, key)) {
            place.key = line;
            break;
        }
    }
    return place;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool isWritableName(std::string_view name) {
    return !name.empty() && trim(name) == name && !hasLineBreak(name);
}

std::string_view lineEnding(std::string_view text) {
    const std::size_t newline = text.find('\n');
    return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n"
                                                                                         : "\n";
}

} // namespace

std::optional<std::string> iniRead(std::string_view text, std::string_view section,
                                   std::string_view key) {
    const Place place = locate(text, section, key);
    if (!place.key) {
        return std::nullopt;
    }
    const Line& line = *place.key;
    return std::string(trim(text.substr(line.valueBegin, line.contentEnd - line.valueBegin)));
}

std::optional<std::string> iniWrite(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view value) {
    if (!isWritableName(section) || section.find(']') != std::string_view::npos ||
        !isWritableName(key) || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';' || hasLineBreak(value)) {
        return std::nullopt;
    }
    const Place place = locate(text, section, key);
    if (place.key) {
        std::string edited(text.substr(0, place.key->valueBegin));
        edited += value;
        edited += text.substr(place.key->contentEnd);
        return edited;
    }

    const std::string_view eol = lineEnding(text);
    std::string addition = std::string(key) + "=" + std::string(value) + std::string(eol);
    std::size_t insertAt = text.size();
    if (place.section) {
        insertAt = place.lastEntry->end;
    } else {
        addition = "[" + std::string(section) + "]" + std::string(eol) + addition;
    }
    std::string edited(text.substr(0, insertAt));
    // The line before the addition may be the file's last one, without an ending of its own, or
    // with only the CR of one.
    if (!edited.empty() && edited.back() == '\r') {
        edited += '\n';
    } else if (!edited.empty() && edited.back() != '\n' && edited != ByteOrderMark) {
        edited += eol;
    }
    edited += addition;
    edited += text.substr(insertAt);
    return edited;
}

} // namespace horavell
