#include "platform/linux/IniText.h"

#include "core/AsciiCase.h"

#include <tuple>
#include <unordered_set>
#include <utility>
#include <variant>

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

// Where the line ending at or after `at` starts and ends: LF, CR LF or CR alone; the end of the
// text for a last line without one.
std::pair<std::size_t, std::size_t> nextLineEnding(std::string_view text, std::size_t at) {
    const std::size_t ending = text.find_first_of("\r\n", at);
    if (ending == std::string_view::npos) {
        return {text.size(), text.size()};
    }
    const bool crLf = text[ending] == '\r' && ending + 1 < text.size() && text[ending + 1] == '\n';
    return {ending, ending + (crLf ? 2 : 1)};
}

Line classify(std::string_view text, std::size_t begin) {
    Line line;
    line.begin = begin;
    std::tie(line.contentEnd, line.end) = nextLineEnding(text, begin);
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

// The ending of the file's first line, LF in a file without one.
std::string_view lineEnding(std::string_view text) {
    const auto [begin, end] = nextLineEnding(text, 0);
    return begin == end ? "\n" : text.substr(begin, end - begin);
}

std::string lowered(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        c = lowerAscii(c);
    }
    return text;
}

bool isWritableSection(std::string_view section) {
    return isWritableName(section) && section.find(']') == std::string_view::npos;
}

bool isWritableKey(std::string_view key) {
    return isWritableName(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';';
}

// `head` and then `tail`, each whole lines: in a file of mixed endings, a CR alone that ends
// `head` would run into an LF that opens `tail` and make one ending of two, so it becomes a CR LF.
std::string joinLines(std::string head, std::string_view tail) {
    if (!head.empty() && head.back() == '\r' && tail.starts_with('\n')) {
        head += '\n';
    }
    head += tail;
    return head;
}

// `text` with `addition` (whole lines in the file's endings) put in at `insertAt`, where the
// line before may be the file's last one, without an ending of its own or with only the CR of a
// CR LF.
std::string insertLines(std::string_view text, std::size_t insertAt, std::string_view addition) {
    const std::string_view eol = lineEnding(text);
    std::string edited(text.substr(0, insertAt));
    if (!edited.empty() && edited.back() == '\r') {
        if (eol == "\r\n") {
            edited += '\n';
        }
    } else if (!edited.empty() && edited.back() != '\n' && edited != ByteOrderMark) {
        edited += eol;
    }
    edited += addition;
    return joinLines(std::move(edited), text.substr(insertAt));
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
    if (!isWritableSection(section) || !isWritableKey(key) || hasLineBreak(value)) {
        return std::nullopt;
    }
    const Place place = locate(text, section, key);
    if (place.key) {
        std::string edited(text.substr(0, place.key->valueBegin));
        edited += value;
        edited += text.substr(place.key->contentEnd);
        return edited;
    }

    const std::string eol(lineEnding(text));
    std::string addition = std::string(key) + "=" + std::string(value) + eol;
    if (place.section) {
        return insertLines(text, place.lastEntry->end, addition);
    }
    return insertLines(text, text.size(), "[" + std::string(section) + "]" + eol + addition);
}

std::vector<ProfileEntry> iniSection(std::string_view text, std::string_view section) {
    std::vector<ProfileEntry> entries;
    std::unordered_set<std::string> seen;
    bool inside = false;
    for (std::size_t at = 0; at < text.size();) {
        const Line line = classify(text, at);
        at = line.end;
        if (line.kind == LineKind::Section) {
            if (inside) {
                break;
            }
            inside = equalsIgnoringAsciiCase(line.name, section);
        } else if (inside && line.kind == LineKind::Key && seen.insert(lowered(line.name)).second) {
            entries.push_back({std::string(line.name),
                               std::string(trim(text.substr(line.valueBegin,
                                                            line.contentEnd - line.valueBegin)))});
        }
    }
    return entries;
}

std::optional<std::string> iniReplaceSection(std::string_view text, std::string_view section,
                                             const std::vector<ProfileEntry>& entries) {
    if (!isWritableSection(section)) {
        return std::nullopt;
    }
    const std::string eol(lineEnding(text));
    std::unordered_set<std::string> seen;
    std::string keys;
    for (const ProfileEntry& entry : entries) {
        if (!isWritableKey(entry.key) || hasLineBreak(entry.value) ||
            !seen.insert(lowered(entry.key)).second) {
            return std::nullopt;
        }
        keys += entry.key + "=" + entry.value + eol;
    }

    std::optional<Line> header;
    std::size_t sectionEnd = text.size();
    for (std::size_t at = 0; at < text.size();) {
        const Line line = classify(text, at);
        at = line.end;
        if (line.kind != LineKind::Section) {
            continue;
        }
        if (header) {
            sectionEnd = line.begin;
            break;
        }
        if (equalsIgnoringAsciiCase(line.name, section)) {
            header = line;
        }
    }
    if (!header) {
        return insertLines(text, text.size(), "[" + std::string(section) + "]" + eol + keys);
    }
    // The section's other lines (comments, blank lines) follow its new keys.
    std::string rest;
    for (std::size_t at = header->end; at < sectionEnd;) {
        const Line line = classify(text, at);
        at = line.end;
        if (line.kind != LineKind::Key) {
            rest += text.substr(line.begin, line.end - line.begin);
        }
    }
    rest += text.substr(sectionEnd);
    return joinLines(insertLines(text.substr(0, header->end), header->end, keys), rest);
}

std::optional<std::string> iniApply(std::string_view text,
                                    const std::vector<ProfileChange>& changes) {
    std::optional<std::string> edited{std::string(text)};
    for (const ProfileChange& change : changes) {
        if (const auto* key = std::get_if<ProfileKeyChange>(&change)) {
            edited = iniWrite(*edited, key->section, key->key, key->value);
        } else {
            const auto& section = std::get<ProfileSectionChange>(change);
            edited = iniReplaceSection(*edited, section.section, section.entries);
        }
        if (!edited) {
            return std::nullopt;
        }
    }
    return edited;
}

} // namespace horavell
