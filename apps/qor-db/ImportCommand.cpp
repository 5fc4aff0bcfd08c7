// qor-db import FILE.qor SOURCE...: fixtures from calendars, seasons and tables
// into the file the fixture list reads, matched to what an earlier import of
// the same source stored.
#include <unistd.h>

#include <QFileInfo>
#include <iostream>

#include "CommandLine.h"
#include "CommandOptions.h"
#include "Notify.h"
#include "SourceOptions.h"
#include "interchange/FixtureStore.h"
#include "interchange/Source.h"

namespace qor::dbtool {
namespace {

namespace ix = interchange;

// The options shared with every command that reads a source come first, so import takes the same
// format and zone settings as sample does.
std::vector<OptionSpec> importOptions() {
    std::vector<OptionSpec> specs = sourceOptionSpecs();
    specs.insert(specs.end(), {
        {"source", "NAME", "The name the fixtures are stored under (default: the source file's name)."},
        {"prune", "", "Remove fixtures stored from the same source that it no longer has."},
        {"notify", "", "Tell the running fixture lists (\"UPDATED\") once the fixtures are stored."},
    });
    return specs;
}

// The first positional is the file written to and the rest are sources; the registration's minimum
// of two keeps positional[0] and at least one source present.
void importCommand(const CommandArgs& args, std::ostream& out) {
    const SourceArgs source = sourceArgs(args);
    const std::string file = args.positional[0];
    const std::vector<std::string> sources(args.positional.begin() + 1, args.positional.end());
    if (args.value("source") && sources.size() > 1) throw UsageError("--source names one source; several are given");

    // Every source is read before the file is opened: one that does not read
    // leaves the file as it was.
    std::vector<ix::SourceBatch> batches;
    for (const auto& path : sources) {
        const auto result = ix::readSourceFile(path, source.format, source.read);
        printWarnings(result.warnings, path);
        // Without --source the name is the last part of the path, so "a/league.csv" and
        // "b/league.csv" both become "league.csv" and the loop below refuses the second.
        const std::string name = args.value("source").value_or(QFileInfo(QString::fromStdString(path)).fileName().toStdString());
        for (const auto& b : batches) {
            if (b.source == name) throw UsageError("two sources are named '" + name + "': import them one at a time, each with --source");
        }
        // The order matters: counts[i] is matched to batches[i] when the results are printed.
        batches.push_back({name, result.fixtures});
    }

    ix::StoreOptions store;
    store.prune = args.flag("prune");
    store.team = ix::teamOfFolder(file);
    // Progress is drawn only on a terminal. The carriage return redraws one line, and the newline
    // comes when done reaches total, so a redirected error stream holds no half lines.
    if (isatty(STDERR_FILENO)) {
        store.progress = [](std::size_t done, std::size_t total) {
            std::cerr << "\rqor-db: " << done << " of " << total << " fixtures" << (done == total ? "\n" : "") << std::flush;
        };
    }
    std::vector<ix::SourceWarning> warnings;
    // Warnings from storing are labelled with the target file, those from reading with their
    // source's path.
    const auto counts = ix::importIntoFile(file, batches, store, warnings);
    printWarnings(warnings, file);
    ix::ImportCounts total;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto& c = counts[i];
        out << batches[i].source << ": " << c.added << " added, " << c.changed << " changed, " << c.unchanged
            << " unchanged, " << c.removed << " removed";
        // Fixtures that are gone but kept are mentioned for their source alone; the total below
        // leaves them out.
        if (c.gone) out << " (" << c.gone << " no longer in the source, kept: --prune removes them)";
        out << '\n';
        total.added += c.added;
        total.changed += c.changed;
        total.unchanged += c.unchanged;
        total.removed += c.removed;
    }
    // With a single source the sum would repeat the line above it.
    if (counts.size() > 1) {
        out << "in all: " << total.added << " added, " << total.changed << " changed, " << total.unchanged
            << " unchanged, " << total.removed << " removed\n";
    }
    // Reached only when the import did not throw, so the lists are never told of data that was not
    // stored.
    if (args.flag("notify")) notifyUpdated(out);
}

// Initialising this constant is what registers the command, at program start; nothing has to call
// it.
const bool registered = registerCommand(
    {"import", "FILE.qor SOURCE... [options]", "Imports fixtures from calendars, seasons and tables.",
     "Imports fixtures from iCalendar files, open football seasons (JSON) and CSV tables; a second import of a "
     "source updates the fixtures it stored instead of adding them again.",
     importOptions(), 2, kAnyNumber, importCommand});

}  // namespace
}  // namespace qor::dbtool
