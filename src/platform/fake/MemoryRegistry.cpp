/*
 * Holds hives as shared pointers to constant trees, so a change swaps in a new tree and never
 * alters one handed out before. The put helpers go through a private copy, consult no read-only
 * mark and leave the change count alone. The overrides of the base store differ: saveHive counts,
 * and canWrite tests the marks.
 */
#include "platform/fake/MemoryRegistry.h"

#include <algorithm>

#include "automation/CodePage.h"
#include "platform/registry/FileRegistry.h"

namespace qor::platform::fake {

using regstore::Hive;

namespace {
bool isHive(std::uint32_t hive) { return hive == reg::HKEY_CURRENT_USER || hive == reg::HKEY_LOCAL_MACHINE; }
}  // namespace

void MemoryRegistry::loadText(std::uint32_t hive, const std::string& regText) {
    hives_[hive] = std::make_shared<const Hive>(regstore::parseRegText(regText, regstore::hiveName(hive)));
}

std::string MemoryRegistry::text(std::uint32_t hive) const {
    // A hive never set is written out like an empty one, without adding an entry to the map.
    auto it = hives_.find(hive);
    return regstore::writeRegText(it == hives_.end() || !it->second ? Hive{} : *it->second, regstore::hiveName(hive));
}

Hive& MemoryRegistry::own(std::uint32_t hive) {
    HivePtr& slot = hives_[hive];
    // The copy is changed through the returned reference after it is already in the map, so the
    // reference must be used at once and not kept.
    auto copy = slot ? std::make_shared<Hive>(*slot) : std::make_shared<Hive>();
    Hive& h = *copy;
    slot = std::move(copy);
    return h;
}

void MemoryRegistry::putBytes(std::uint32_t hive, const std::string& path, const std::string& name, std::uint32_t type,
                              std::vector<std::uint8_t> data) {
    own(hive).ensure(regstore::splitKeyPath(path)).setValue(name, type, std::move(data));
}

void MemoryRegistry::putString(std::uint32_t hive, const std::string& path, const std::string& name,
                               const std::string& utf8, std::uint32_t type) {
    const std::string ansi = automation::utf8ToAnsi(utf8);
    std::vector<std::uint8_t> data(ansi.begin(), ansi.end());
    // The stored data ends in one zero byte, so an empty text still gives one byte.
    data.push_back(0);
    putBytes(hive, path, name, type, std::move(data));
}

void MemoryRegistry::putDword(std::uint32_t hive, const std::string& path, const std::string& name, std::uint32_t value) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    putBytes(hive, path, name, reg::REG_DWORD,
             {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
              static_cast<std::uint8_t>(value >> 24)});
}

void MemoryRegistry::setReadOnly(std::uint32_t hive, const std::string& path, bool readOnly) {
    auto parts = regstore::splitKeyPath(path);
    auto same = [&](const auto& entry) {
        return entry.first == hive && entry.second.size() == parts.size() &&
               std::equal(parts.begin(), parts.end(), entry.second.begin(),
                          [](const std::string& a, const std::string& b) { return regstore::sameName(a, b); });
    };
    // Dropping an equal mark first keeps marks unique, so one unmarking is enough. It lifts only
    // that exact path: a mark on a parent key still covers the child.
    readOnly_.erase(std::remove_if(readOnly_.begin(), readOnly_.end(), same), readOnly_.end());
    if (readOnly) readOnly_.emplace_back(hive, std::move(parts));
}

MemoryRegistry::HivePtr MemoryRegistry::loadHive(std::uint32_t hive) const {
    // Null means a hive this store does not hold, unlike a known hive without content, which gets
    // the shared empty tree.
    if (!isHive(hive)) return nullptr;
    auto it = hives_.find(hive);
    if (it != hives_.end() && it->second) return it->second;
    static const HivePtr kEmpty = std::make_shared<const Hive>();
    return kEmpty;
}

std::int32_t MemoryRegistry::saveHive(std::uint32_t hive, HivePtr h) {
    hives_[hive] = std::move(h);
    ++writes_;
    return reg::ERROR_SUCCESS;
}

bool MemoryRegistry::canWrite(std::uint32_t hive, const std::vector<std::string>& path) const {
    for (const auto& [h, prefix] : readOnly_) {
        // A mark longer than the path lies below it and does not block it; an empty mark matches
        // every path of its hive.
        if (h != hive || prefix.size() > path.size()) continue;
        if (std::equal(prefix.begin(), prefix.end(), path.begin(),
                       [](const std::string& a, const std::string& b) { return regstore::sameName(a, b); })) {
            return false;
        }
    }
    return true;
}

}  // namespace qor::platform::fake
