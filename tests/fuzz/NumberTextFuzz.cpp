// Arbitrary bytes as integer and real texts: reading never fails in any other way than the
// settings file's rules say, and what is written reads back.
//
// Input: the first byte chooses the decimal separator (odd: ",", even: "."), the rest is the text.

#include "core/Errors.h"
#include "settings/ValueText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

using namespace horavell;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    if (const auto integer = parseInteger(text)) {
        check(parseInteger(formatInteger(*integer)) == integer);
    }

    double value = 0.0;
    try {
        value = parseReal(text, separator);
    } catch (const EConvertError& error) {
        std::string shown;
        for (const char c : text) {
            shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        }
        check(std::string(error.what()) == "'" + shown + "' is not a valid floating point value");
        return 0;
    } catch (const EOverflow&) {
        return 0;
    }
    check(std::isfinite(value));
    const std::string written = formatReal(value, separator);
    const double reread = parseReal(written, separator);
    check(formatReal(reread, separator) == written);
    // A file written under one decimal mark reads the same under the other.
    check(parseReal(written, separator == '.' ? ',' : '.') == reread);
    if (std::fabs(value) >= std::numeric_limits<double>::min()) {
        check(std::fabs(reread - value) <= std::fabs(value) * 5.3e-15);
    }
    return 0;
}
