#pragma once
// The Registry interface over the Windows registry itself: the ANSI forms of
// the calls, as the key paths, names and texts cross the interface in the ANSI
// code page. Keys handed out are small numbers standing for the system's
// handles, which are wider than the interface's keys on 64-bit Windows.
#include <map>

#include "platform/Registry.h"

namespace qor::platform::win32 {

class Win32Registry : public Registry {
public:
    ~Win32Registry() override;
    std::int32_t openKey(std::uint32_t root, const std::string& path, std::uint32_t access, Key& key) override;
    std::int32_t queryValue(Key key, const std::string& name, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* size) override;
    std::int32_t closeKey(Key key) override;
    std::int32_t setValue(std::uint32_t root, const std::string& path, const std::string& name, std::uint32_t type,
                          const std::vector<std::uint8_t>& data) override;
    std::int32_t deleteValue(std::uint32_t root, const std::string& path, const std::string& name) override;
    std::int32_t deleteKey(std::uint32_t root, const std::string& path) override;
    std::int32_t deleteKeyIfEmpty(std::uint32_t root, const std::string& path) override;

private:
    std::map<Key, void*> open_;
    Key nextKey_ = 0x1000;
};

}  // namespace qor::platform::win32
