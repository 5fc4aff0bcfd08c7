#pragma once
// Text as the query language compares and changes it: without regard to
// letter case, accented letters next to their plain ones in the user's
// language (the platform's collator at secondary strength: ICU's, or the
// Windows one: "é" differs from "e" but sorts beside it, "É" equals "é"), and
// letter case changed per character.
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace qor::database::engine::jet {

// The name of the collation registered on a connection; the translator adds
// it to every text comparison, sort and grouping.
inline constexpr const char* kTextCollation = "JETTEXT";

class TextCollator {
public:
    // The platform's collator for the locale ("en_US", "de_DE", "sv_SE"); a
    // locale it does not know gets its root order, which still sorts accents sensibly.
    explicit TextCollator(const std::string& localeName);
    // The floor: ASCII letters without regard to case, other bytes as they are.
    static std::shared_ptr<TextCollator> asciiOnly();
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // <0, 0 or >0.
    int compare(std::string_view a, std::string_view b) const;
    int compare(char32_t a, char32_t b) const;
    // False for the ASCII floor.
    bool usesLocale() const { return collator_ != nullptr; }
    const std::string& locale() const { return locale_; }

private:
    TextCollator() = default;
    void* collator_ = nullptr;  // the platform backend's (TextBackend_p.h)
    std::string locale_;
};

// Registers kTextCollation on db, using collator (kept alive by the connection).
void registerCollation(sqlite3* db, std::shared_ptr<const TextCollator> collator);

// Reads one character of UTF-8 at i and moves i past it. A byte that does not
// start a valid sequence is read as the character of that value, so that any
// bytes stay readable in linear time.
char32_t nextChar(std::string_view s, std::size_t& i);
std::size_t charCount(std::string_view s);
// The byte offset of the character with that 0-based index (s.size() past the end).
std::size_t byteOffset(std::string_view s, std::size_t charIndex);

char32_t foldCase(char32_t c);
std::string upperText(std::string_view s);
std::string lowerText(std::string_view s);
// The first letter of every word upper case, the others lower case.
std::string properText(std::string_view s);

}  // namespace qor::database::engine::jet
