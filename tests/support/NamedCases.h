#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace horavell::test {

// A row of a table of test cases that carries its own name, letters and digits only.
template <class Row>
concept NamedCase = requires(const Row& row) {
    std::string_view(row.name);
};

// Names each instance of a parameterised test after its row:
// INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, ::testing::ValuesIn(rows), caseName).
inline constexpr auto caseName = []<NamedCase Row>(const ::testing::TestParamInfo<Row>& info) {
    return std::string(info.param.name);
};

// GoogleTest prints a row it has no printer for as a dump of its bytes, addresses among them,
// and CTest takes that text into the test's name, which then changes from run to run. A named
// row prints as its name instead. The tables live in unnamed namespaces, where a
// `using test::operator<<;` lets argument-dependent lookup find this.
template <NamedCase Row>
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

// A text as a row's printer shows it in the test's name: quoted as in C++ source, on one line, a
// byte outside printable ASCII as \xNN, and a long text cut short with its length, since a name
// that holds a megabyte of digits helps nobody.
inline std::string shownText(std::string_view text) {
    constexpr std::size_t shownLength = 24;
    std::string shown = "\"";
    for (const char c : text.substr(0, shownLength)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    shown += '"';
    if (text.size() > shownLength) {
        shown += "... (" + std::to_string(text.size()) + " characters)";
    }
    return shown;
}

} // namespace horavell::test
