// The .reg reader and writer. Whatever the text, reading it and writing the
// hive back must give a text that reads as the same hive (the same keys, in
// order, with the same names, values and data) and writes as the same text.
// An input whose first byte is '\x01' instead builds a hive through the
// in-memory interface and checks that its text reads back as exactly that hive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/registry/RegHive.h"

namespace {

using qor::platform::regstore::Hive;
using qor::platform::regstore::RegKey;

constexpr std::string_view kHive = "HKEY_CURRENT_USER";

// Both trees walked side by side, without recursion.
bool sameTree(const Hive& a, const Hive& b) {
    std::vector<std::pair<const RegKey*, const RegKey*>> work{{&a.root(), &b.root()}};
    while (!work.empty()) {
        const auto [x, y] = work.back();
        work.pop_back();
        if (x->name() != y->name() || x->values().size() != y->values().size() ||
            x->subkeys().size() != y->subkeys().size())
            return false;
        auto v = y->values().begin();
        for (const auto& value : x->values()) {
            if (value.name != v->name || value.type != v->type || value.data != v->data) return false;
            ++v;
        }
        auto k = y->subkeys().begin();
        for (const auto& key : x->subkeys()) work.emplace_back(&key, &*k++);
    }
    return true;
}

void roundTrip(const Hive& first) {
    const std::string text = qor::platform::regstore::writeRegText(first, kHive);
    const Hive second = qor::platform::regstore::parseRegText(text, kHive);
    QOR_FUZZ_CHECK(sameTree(first, second));
    QOR_FUZZ_CHECK(qor::platform::regstore::writeRegText(second, kHive) == text);
    const Hive copy = second;
    QOR_FUZZ_CHECK(sameTree(copy, second));
}

// A hive made by calls: each record is a path, a value name, a type and data,
// separated by '\0'. Names the text form cannot hold (a line break) are left out,
// as the store refuses them.
Hive built(std::string_view in) {
    Hive hive;
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= in.size()) {
        std::size_t end = in.find('\0', start);
        if (end == std::string_view::npos) end = in.size();
        fields.push_back(in.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
        const std::string_view path = fields[i], name = fields[i + 1];
        if (path.find('\n') != std::string_view::npos || name.find('\n') != std::string_view::npos) continue;
        const std::uint32_t type = fields[i + 2].empty() ? 1 : static_cast<unsigned char>(fields[i + 2][0]) % 12;
        auto& key = hive.ensure(qor::platform::regstore::splitKeyPath(path));
        if (fields[i + 3] == "-") {
            key.removeValue(name);
            if (!path.empty()) hive.remove(qor::platform::regstore::splitKeyPath(path));
            continue;
        }
        key.setValue(name, type, std::vector<std::uint8_t>(fields[i + 3].begin(), fields[i + 3].end()));
    }
    return hive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (!in.empty() && in[0] == '\x01') {
        const Hive hive = built(in.substr(1));
        const Hive back = qor::platform::regstore::parseRegText(qor::platform::regstore::writeRegText(hive, kHive), kHive);
        QOR_FUZZ_CHECK(sameTree(hive, back));
        return 0;
    }
    roundTrip(qor::platform::regstore::parseRegText(in, kHive));
    return 0;
}
