#pragma once
#include <string>

#include "automation/Variant.h"

namespace qor::platform {

// The host's property store of a control: read when a saved control is loaded,
// written when it is saved.
class PropertyBag {
public:
    virtual ~PropertyBag() = default;
    virtual automation::Variant read(const std::string& name, const automation::Variant& defaultValue) = 0;
    // The store may omit the entry when value equals defaultValue.
    virtual void write(const std::string& name, const automation::Variant& value,
                       const automation::Variant& defaultValue) = 0;
};

}  // namespace qor::platform
