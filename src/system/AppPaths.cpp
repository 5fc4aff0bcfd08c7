#include "system/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <vector>

namespace qor::system {
namespace {

std::string collapseSeparators(std::string path) {
    path.erase(std::unique(path.begin(), path.end(), [](char a, char b) { return a == '/' && b == '/'; }), path.end());
    return path;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string appFile(const std::string& appPath, const std::string& relative) {
    std::string rel = relative;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const std::string joined = collapseSeparators(appPath + rel);
    if (joined.empty() || QFileInfo::exists(QString::fromStdString(joined))) return joined;

    // Walk the path part by part; where a part does not exist as written, take
    // the entry of that folder whose name matches it without regard to case
    // (the exact one first, then the first in name order, so the choice is stable).
    const bool absolute = joined.front() == '/';
    const QStringList parts = QString::fromStdString(joined).split('/', Qt::SkipEmptyParts);
    QString resolved = absolute ? QStringLiteral("/") : QString();
    bool found = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString candidate = resolved + part;
        if (found && part != "." && part != ".." && !QFileInfo::exists(candidate)) {
            const QDir dir(resolved.isEmpty() ? QStringLiteral(".") : resolved);
            QString match;
            for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                      QDir::Name)) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
            }
            if (match.isEmpty()) {
                found = false;
                resolved = candidate;
            } else {
                resolved += match;
            }
        } else {
            resolved = candidate;
        }
        if (i + 1 < parts.size()) resolved += '/';
    }
    if (joined.back() == '/' && !resolved.endsWith('/')) resolved += '/';
    return resolved.toStdString();
}

}  // namespace qor::system
