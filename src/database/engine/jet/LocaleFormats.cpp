#include "database/engine/jet/LocaleFormats.h"

#include <vector>

namespace qor::database::engine::jet {


std::string formatPatternOfIcu(const std::string& icu, bool fourDigitYear) {
    std::string out;
    for (std::size_t i = 0; i < icu.size();) {
        const char c = icu[i];
        if (c == '\'') {
            // 'literal' with '' for a quote.
            std::size_t j = i + 1;
            if (j < icu.size() && icu[j] == '\'') {
                out += "\\'";
                i += 2;
                continue;
            }
            for (; j < icu.size(); ++j) {
                if (icu[j] == '\'') {
                    if (j + 1 < icu.size() && icu[j + 1] == '\'') {
                        out += "\\'";
                        ++j;
                        continue;
                    }
                    break;
                }
                if (static_cast<unsigned char>(icu[j]) < 0x80) out += '\\';
                out += icu[j];
            }
            i = j + 1;
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter) {
            // Newer locale data put a (narrow) no-break space before AM/PM;
            // the texts the language writes have an ordinary one.
            if (icu.compare(i, 3, "\xE2\x80\xAF") == 0 || icu.compare(i, 2, "\xC2\xA0") == 0) {
                out += ' ';
                i += icu[i] == '\xE2' ? 3 : 2;
                continue;
            }
            // Other characters beyond ASCII are no pattern letters: they stand as they are.
            if (c != ' ' && static_cast<unsigned char>(c) < 0x80) out += '\\';
            out += c;
            ++i;
            continue;
        }
        std::size_t n = 1;
        while (i + n < icu.size() && icu[i + n] == c) ++n;
        i += n;
        switch (c) {
        case 'y':
        case 'Y':
        case 'u': out += (n == 2 && !fourDigitYear) ? "yy" : "yyyy"; break;
        case 'M':
        case 'L': out += std::string(std::min<std::size_t>(n, 4), 'm'); break;
        case 'd': out += n >= 2 ? "dd" : "d"; break;
        case 'E':
        case 'c':
        case 'e': out += n >= 4 ? "dddd" : "ddd"; break;
        case 'h':
        case 'H':
        case 'k':
        case 'K': out += n >= 2 ? "hh" : "h"; break;
        case 'm': out += n >= 2 ? "nn" : "n"; break;
        case 's': out += n >= 2 ? "ss" : "s"; break;
        case 'a':
        case 'b':
        case 'B': out += "AMPM"; break;
        default: break;  // eras, zones and the like have no counterpart
        }
    }
    // Fields dropped at the end leave their blanks behind.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace qor::database::engine::jet
