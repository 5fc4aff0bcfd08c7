#include "platform/registry/FileRegistry.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

namespace qor::platform::regstore {
namespace {

QString envPath(const char* name) { return qEnvironmentVariable(name); }

// How far a file's times may trail the moment of the change that set them: the
// file system takes them from a clock that moves in steps of a few milliseconds.
constexpr std::int64_t kClockStepNs = 50'000'000;

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::int64_t nowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

thread_local WriteFailure lastFailure;

bool failed(const QString& file, std::string reason) {
    lastFailure = WriteFailure{file.toStdString(), std::move(reason)};
    return false;
}

bool accessible(const QString& path, int mode) { return ::access(QFile::encodeName(path).constData(), mode) == 0; }

// Whether a file may be written there: the file itself when it exists,
// otherwise the nearest folder above it that exists (the store creates the
// rest, however many levels are missing).
bool mayWrite(const QString& file) {
    QFileInfo info(file);
    // A hive that cannot be read back would be replaced by one holding only the change.
    if (info.exists()) {
        if (!accessible(file, R_OK | W_OK)) return failed(file, std::strerror(errno));
        if (info.size() > FileRegistry::kMaxFileSize) {
            return failed(file, "larger than the " + std::to_string(FileRegistry::kMaxFileSize) + " bytes the store reads");
        }
        return true;
    }
    QString dir = info.absolutePath();
    while (!QFileInfo::exists(dir)) {
        const QString up = QFileInfo(dir).path();
        if (up == dir) return failed(file, "no folder above it exists");
        dir = up;
    }
    if (!QFileInfo(dir).isDir()) return failed(file, dir.toStdString() + " is not a folder");
    if (!accessible(dir, W_OK | X_OK)) return failed(file, dir.toStdString() + ": " + std::strerror(errno));
    return true;
}

}  // namespace

WriteFailure takeWriteFailure() { return std::exchange(lastFailure, WriteFailure{}); }

const char* hiveName(std::uint32_t hive) {
    switch (hive) {
    case reg::HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case reg::HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case reg::HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    default: return "";
    }
}

std::string FileRegistry::hiveFile(std::uint32_t hive) {
    QString path;
    if (hive == reg::HKEY_CURRENT_USER) {
        path = envPath("QOR_REGISTRY_HKCU");
        if (path.isEmpty()) {
            QString config = envPath("XDG_CONFIG_HOME");
            if (config.isEmpty()) config = QDir::homePath() + "/.config";
            path = config + "/qor/registry/HKEY_CURRENT_USER.reg";
        }
    } else if (hive == reg::HKEY_LOCAL_MACHINE) {
        path = envPath("QOR_REGISTRY_HKLM");
        if (path.isEmpty()) path = "/etc/qor/registry/HKEY_LOCAL_MACHINE.reg";
    }
    return path.toStdString();
}

StoreRegistry::HivePtr FileRegistry::loadHive(std::uint32_t hive) const {
    const std::string file = hiveFile(hive);
    if (file.empty()) return nullptr;
    static const HivePtr kEmpty = std::make_shared<const Hive>();

    Cached& cached = cache_[hive];
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // A missing file is a hive without keys.
        cached = Cached{};
        return kEmpty;
    }
    const Stamp now{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    const bool same = cached.hive && cached.file == file && cached.stamp == now;
    if (same && cached.settled) return cached.hive;
    // Possibly changed: read the bytes again, but parse them only when they differ.
    const Cached earlier = same ? cached : Cached{};

    cached = Cached{};
    const std::int64_t readStart = nowNs();
    QFile f(QString::fromStdString(file));
    // An unreadable file, or one too large to read, is a hive without keys too.
    struct stat opened {};
    if (!f.open(QIODevice::ReadOnly) || ::fstat(f.handle(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_size > kMaxFileSize) {
        return kEmpty;
    }
    // One byte more than the limit tells a file that grew past it while being read.
    const QByteArray data = f.read(kMaxFileSize + 1);
    if (data.size() > kMaxFileSize || f.error() != QFileDevice::NoError) return kEmpty;
    const std::string_view bytes(data.constData(), static_cast<std::size_t>(data.size()));
    cached.file = file;
    // The times of the file as read: a change after that gives other times.
    cached.stamp = Stamp{static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino),
                         static_cast<std::int64_t>(opened.st_size), nanoseconds(opened.st_mtim),
                         nanoseconds(opened.st_ctim)};
    cached.settled = std::max(cached.stamp.modified, cached.stamp.changed) + kClockStepNs < readStart;
    cached.textHash = std::hash<std::string_view>{}(bytes);
    if (earlier.hive && earlier.textHash == cached.textHash) {
        cached.hive = earlier.hive;
    } else {
        ++fileReads_;
        cached.hive = std::make_shared<const Hive>(parseRegText(bytes, hiveName(hive)));
    }
    return cached.hive;
}

std::int32_t FileRegistry::saveHive(std::uint32_t hive, HivePtr h) {
    const QString file = QString::fromStdString(hiveFile(hive));
    if (file.isEmpty()) return reg::ERROR_INVALID_HANDLE;
    // Whatever happens below, the next read goes to the file.
    cache_.erase(hive);
    std::error_code ec;
    const std::filesystem::path folder = QFile::encodeName(QFileInfo(file).absolutePath()).toStdString();
    if (!std::filesystem::create_directories(folder, ec) && ec) {
        failed(file, "cannot create the folder " + folder.string() + ": " + ec.message());
        return reg::ERROR_ACCESS_DENIED;
    }
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target on commit, so a reader never sees half a hive.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        failed(file, out.errorString().toStdString());
        return reg::ERROR_ACCESS_DENIED;
    }
    const std::string text = writeRegText(*h, hiveName(hive));
    if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !out.commit()) {
        failed(file, out.errorString().toStdString());
        return reg::ERROR_ACCESS_DENIED;
    }
    lastFailure = WriteFailure{};
    // What was written is what the file holds, until its times say otherwise.
    struct stat st {};
    const std::string path = file.toStdString();
    if (::stat(path.c_str(), &st) == 0) {
        cache_[hive] = Cached{path,
                              Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                    static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim),
                                    nanoseconds(st.st_ctim)},
                              false, std::hash<std::string_view>{}(text), std::move(h)};
    }
    return reg::ERROR_SUCCESS;
}

bool FileRegistry::canWrite(std::uint32_t hive, const std::vector<std::string>&) const {
    const std::string file = hiveFile(hive);
    return !file.empty() && mayWrite(QString::fromStdString(file));
}

}  // namespace qor::platform::regstore
