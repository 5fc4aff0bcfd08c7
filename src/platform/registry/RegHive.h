#pragma once
// One registry hive in memory and its text form, the .reg format
// ("Windows Registry Editor Version 5.00"). Names are kept in UTF-8 exactly as
// written, blanks at either end included, and matched without regard to case,
// as the system does. Value data are kept as the Registry interface hands them
// out: string types (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) in the ANSI code page
// with their terminating zeros, every other type as raw bytes.
//
// A hive may come from a file anybody can write, so nothing here recurses over
// the tree and nothing costs more than linear time in the size of the text: a
// key a million levels deep or with a million values reads, writes, copies and
// frees like a long list.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::platform::regstore {

// The form under which two names are the same name: ASCII letters lowered,
// other text case-folded.
std::string foldName(std::string_view name);
bool sameName(std::string_view a, std::string_view b);

struct RegValue {
    std::string name;  // empty: the key's default value, "@" in the file
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

class RegKey;
inline const std::string& nameOf(const RegValue& v) { return v.name; }
inline const std::string& nameOf(const RegKey& k);

// Items in the order they were added, found by name without regard to case.
// Small lists are searched; past a few items an index of folded names keeps
// every lookup, insertion and removal constant in time.
template <class T>
class NamedList {
public:
    using const_iterator = typename std::list<T>::const_iterator;

    NamedList() = default;
    NamedList(NamedList&&) noexcept = default;
    NamedList& operator=(NamedList&&) noexcept = default;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& front() const { return items_.front(); }
    const T& back() const { return items_.back(); }

    T* find(std::string_view name) {
        const auto it = locate(name);
        return it == items_.end() ? nullptr : &*it;
    }
    const T* find(std::string_view name) const { return const_cast<NamedList*>(this)->find(name); }

    // The item of that name, appended when there is none; the flag says whether it is new.
    template <class Make>
    std::pair<T*, bool> findOrAdd(std::string_view name, Make make) {
        if (T* existing = find(name)) return {existing, false};
        items_.push_back(make());
        if (index_) {
            index_->emplace(foldName(name), std::prev(items_.end()));
        } else if (items_.size() > kIndexFrom) {
            buildIndex();
        }
        return {&items_.back(), true};
    }

    bool erase(std::string_view name) {
        const auto it = locate(name);
        if (it == items_.end()) return false;
        if (index_) index_->erase(foldName(nameOf(*it)));
        items_.erase(it);
        return true;
    }

    // The items themselves, for moving whole subtrees without recursion; the
    // caller leaves the list empty or forgets the index.
    std::list<T>& items() { return items_; }
    void forgetIndex() { index_.reset(); }

private:
    static constexpr std::size_t kIndexFrom = 8;
    using Iterator = typename std::list<T>::iterator;

    Iterator locate(std::string_view name) {
        if (index_) {
            const auto hit = index_->find(foldName(name));
            return hit == index_->end() ? items_.end() : hit->second;
        }
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (sameName(nameOf(*it), name)) return it;
        return items_.end();
    }

    void buildIndex() {
        index_ = std::make_unique<std::unordered_map<std::string, Iterator>>();
        index_->reserve(items_.size() * 2);
        for (auto it = items_.begin(); it != items_.end(); ++it) index_->emplace(foldName(nameOf(*it)), it);
    }

    std::list<T> items_;
    std::unique_ptr<std::unordered_map<std::string, Iterator>> index_;
};

class RegKey {
public:
    explicit RegKey(std::string name = {}) : name_(std::move(name)) {}
    RegKey(RegKey&&) noexcept = default;
    RegKey& operator=(RegKey&& other) noexcept;
    // A copy of a whole tree is Hive's (without recursion).
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey();

    const std::string& name() const { return name_; }

    const NamedList<RegValue>& values() const { return values_; }
    const RegValue* value(std::string_view name) const { return values_.find(name); }
    // Sets the value; one that exists keeps its place and the name it was first given.
    void setValue(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data);
    bool removeValue(std::string_view name) { return values_.erase(name); }

    const NamedList<RegKey>& subkeys() const { return subkeys_; }
    RegKey* subkey(std::string_view name) { return subkeys_.find(name); }
    const RegKey* subkey(std::string_view name) const { return subkeys_.find(name); }
    RegKey& ensureSubkey(std::string_view name);
    // Removes the subkey with everything below it.
    bool removeSubkey(std::string_view name);

private:
    friend class Hive;
    // Moves every key below this one into a flat list, so that freeing it never recurses.
    std::list<RegKey> detachAll();

    std::string name_;
    NamedList<RegValue> values_;
    NamedList<RegKey> subkeys_;
};

inline const std::string& nameOf(const RegKey& k) { return k.name(); }

// Key path components; "Software\\\\Velmora\\" gives {"Software", "Velmora"}.
std::vector<std::string> splitKeyPath(std::string_view path);

class Hive {
public:
    Hive() = default;
    Hive(Hive&&) noexcept = default;
    Hive& operator=(Hive&&) noexcept = default;
    Hive(const Hive& other);
    Hive& operator=(const Hive& other);

    RegKey& root() { return root_; }
    const RegKey& root() const { return root_; }
    RegKey* find(const std::vector<std::string>& path);
    const RegKey* find(const std::vector<std::string>& path) const;
    RegKey& ensure(const std::vector<std::string>& path);
    // False when there is no such key; the root itself is never removed.
    bool remove(const std::vector<std::string>& path);

private:
    RegKey root_;
};

// Reads the text of a .reg file (UTF-8, or UTF-16LE with its byte-order mark)
// whose keys are written under hiveName ("HKEY_CURRENT_USER"). Broken lines and
// keys under another hive are skipped: what cannot be read is simply absent.
Hive parseRegText(std::string_view bytes, std::string_view hiveName);
// The UTF-8 text of the hive, readable by parseRegText. A key gets a section of
// its own when it has values or no subkeys; the keys between are implied by the
// paths below them, so the text grows with what the hive holds, not with the
// square of its depth.
std::string writeRegText(const Hive& hive, std::string_view hiveName);

}  // namespace qor::platform::regstore
