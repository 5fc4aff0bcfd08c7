#include "platform/registry/FileRegistry.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qor::platform::regstore {
namespace {

QString envPath(const char* name) { return qEnvironmentVariable(name); }

// Whether a file may be written there: the file itself when it exists,
// otherwise the nearest folder above it that exists (the store creates the rest).
bool mayWrite(const QString& file) {
    QFileInfo info(file);
    // A hive that cannot be read back would be replaced by one holding only the change.
    if (info.exists()) return ::access(QFile::encodeName(file).constData(), R_OK | W_OK) == 0;
    QDir dir = info.absoluteDir();
    while (!dir.exists()) {
        if (!dir.cdUp()) return false;
    }
    return ::access(QFile::encodeName(dir.absolutePath()).constData(), W_OK | X_OK) == 0;
}

}  // namespace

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

bool FileRegistry::loadHive(std::uint32_t hive, Hive& out) const {
    const std::string file = hiveFile(hive);
    if (file.empty()) return false;
    QFile f(QString::fromStdString(file));
    // A missing or unreadable file is a hive without keys.
    if (!f.open(QIODevice::ReadOnly)) {
        out = Hive{};
        return true;
    }
    const QByteArray bytes = f.readAll();
    out = parseRegText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), hiveName(hive));
    return true;
}

std::int32_t FileRegistry::saveHive(std::uint32_t hive, const Hive& h) {
    const QString file = QString::fromStdString(hiveFile(hive));
    if (file.isEmpty()) return reg::ERROR_INVALID_HANDLE;
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) return reg::ERROR_ACCESS_DENIED;
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target on commit, so a reader never sees half a hive.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return reg::ERROR_ACCESS_DENIED;
    const std::string text = writeRegText(h, hiveName(hive));
    if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !out.commit()) {
        return reg::ERROR_ACCESS_DENIED;
    }
    return reg::ERROR_SUCCESS;
}

bool FileRegistry::canWrite(std::uint32_t hive, const std::vector<std::string>&) const {
    const std::string file = hiveFile(hive);
    return !file.empty() && mayWrite(QString::fromStdString(file));
}

}  // namespace qor::platform::regstore
