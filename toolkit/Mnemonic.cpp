#include "toolkit/Mnemonic.h"

#include <cctype>

namespace horavell {

MarkedCaption parseMnemonic(const std::string& caption) {
    MarkedCaption parsed;
    parsed.text.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && parsed.letterAt == std::string::npos)
                parsed.letterAt = parsed.text.size();
        }
        parsed.text += caption[i];
    }
    return parsed;
}

char mnemonicLetter(const std::string& caption) {
    const MarkedCaption parsed = parseMnemonic(caption);
    if (parsed.letterAt == std::string::npos)
        return 0;
    return static_cast<char>(
        std::toupper(static_cast<unsigned char>(parsed.text[parsed.letterAt])));
}

std::string withoutMnemonics(const std::string& caption) {
    return parseMnemonic(caption).text;
}

} // namespace horavell
