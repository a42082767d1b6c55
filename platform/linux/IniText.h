#pragma once

#include "ports/ProfileStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horavell {

// The text of an INI file in the Windows profile-file layout, read and edited in memory.
//
// - Lines end in LF, CR LF or CR alone; each line keeps its own ending. Lines that the program
//   adds take the ending of the file's first line, LF in a file that has none (after a last line
//   that ends in a CR alone in a file of CR LF endings, the LF is added first; an added line
//   that would end in a CR alone right before an LF ends in CR LF).
// - A UTF-8 byte-order mark at the start of the text is not part of the first line, and stays
//   where it is when the text is edited.
// - Blanks are spaces and tabs; blanks around a line, a name or a value are not part of it.
// - "[Name]" starts a section; the name runs to the first "]", or to the end of a line that has
//   none, and whatever follows the "]" is ignored.
// - A line that starts with ";" is a comment. A line with "=" in a section is a key: its name is
//   the text before the first "=", its value the text after it. Any other line, and every line
//   before the first section, belongs to no key and is left as it is.
// - Names match without regard to ASCII case. The first section of a name and the first key of a
//   name within it are the ones that count; later ones of the same name are neither read nor
//   changed.
// - Values are taken as they stand: quotes are not removed, and nothing is escaped.

// The value of `key` in `section`, or nothing when the section or the key is missing.
std::optional<std::string> iniRead(std::string_view text, std::string_view section,
                                   std::string_view key);

// `text` with `key` in `section` set to `value`: the value of an existing key is replaced (the
// line up to its "=" kept as it was), a missing key is added after the last line of its section
// that is neither blank nor a comment, a missing section is added at the end. Every other line
// stays byte for byte. Nothing when the names or the value cannot be written so that they read
// back: an empty name, blanks around a name, a line break anywhere, "]" in the section name, "="
// in the key name or a key name starting with "[" or ";". Blanks around the value are written but
// are not part of the value read back.
std::optional<std::string> iniWrite(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view value);

// The keys of `section` with their values as iniRead gives them, in the text's order; a name
// that comes again later is left out. None when the section is missing.
std::vector<ProfileEntry> iniSection(std::string_view text, std::string_view section);

// `text` with the keys of `section` replaced whole by `entries`: the new keys follow the
// section's header line, then come the section's other lines (comments, blank lines) as they
// were; a missing section is added at the end. Every line outside the section stays byte for
// byte. Nothing when a name or a value cannot be written (as iniWrite) or a key name comes twice.
std::optional<std::string> iniReplaceSection(std::string_view text, std::string_view section,
                                             const std::vector<ProfileEntry>& entries);

// `text` with the changes of one save made in their order (iniWrite, iniReplaceSection); nothing
// when one of them cannot be written.
std::optional<std::string> iniApply(std::string_view text,
                                    const std::vector<ProfileChange>& changes);

} // namespace horavell
