#pragma once
// What the importers' targets share: a reader run on the input as a file
// named "fuzz.src", once in a zone and once without one. It either gives
// fixtures the store can hold (two sides, a real day, a kick-off in years
// 100-9999, lines within the file) or throws the one SourceError naming the
// file and a line within it; anything else escaping is a finding.
#include <QDate>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "interchange/Fixture.h"

namespace qor::fuzz {

namespace ix = qor::interchange;

inline bool storableYear(int year) { return year >= 100 && year <= 9999; }

template <class Reader>
void readAsImport(const std::string& bytes, Reader&& read) {
    // Lines as an editor shows them: a lone CR ends one too.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        lines += bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
    }
    for (const char* zone : {"Europe/London", ""}) {
        ix::ReadResult r;
        try {
            r = read(bytes, ix::ReadOptions{"fuzz.src", zone, ""});
        } catch (const ix::SourceError& e) {
            QOR_FUZZ_CHECK(e.file() == "fuzz.src");
            QOR_FUZZ_CHECK(e.line() <= lines);
            QOR_FUZZ_CHECK(!e.problem().empty());
            continue;
        }
        for (const auto& f : r.fixtures) {
            QOR_FUZZ_CHECK(!f.home.empty() && !f.away.empty());
            QOR_FUZZ_CHECK(f.line <= lines);
            if (f.localDay) {
                QOR_FUZZ_CHECK(f.localDay->isValid());
                QOR_FUZZ_CHECK(storableYear(f.localDay->year()));
            }
            if (f.kickOffUtc) {
                QOR_FUZZ_CHECK(f.localDay.has_value());
                const QDateTime utc = QDateTime::fromSecsSinceEpoch(*f.kickOffUtc, Qt::UTC);
                QOR_FUZZ_CHECK(storableYear(utc.date().year()));
                const QDateTime local = QDateTime::fromSecsSinceEpoch(*f.kickOffUtc + f.utcOffsetSeconds, Qt::UTC);
                QOR_FUZZ_CHECK(storableYear(local.date().year()));
                QOR_FUZZ_CHECK(f.utcOffsetSeconds > -86400 && f.utcOffsetSeconds < 86400);
            }
        }
        for (const auto& w : r.warnings) {
            QOR_FUZZ_CHECK(w.line <= lines);
            QOR_FUZZ_CHECK(!w.text.empty());
        }
    }
}

}  // namespace qor::fuzz
