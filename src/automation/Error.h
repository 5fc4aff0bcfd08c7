#pragma once
// The one error type that reaches a host: number, source and description, as
// Automation reports them. Engine errors keep the engine's own numbers. The
// numbers and their standard descriptions are in ErrorTable.h.
#include <cstdint>
#include <exception>
#include <string>

#include "automation/ErrorTable.h"

namespace qor::automation {

inline constexpr const char* kLibrarySource = "QORCommonFixtures";

class Error : public std::exception {
public:
    Error(std::int32_t number, std::string description, std::string source = kLibrarySource);

    std::int32_t number() const noexcept { return number_; }
    const std::string& source() const noexcept { return source_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // The standard description of a number of ErrorTable.h ("Type mismatch" for
    // 13, ...), or "Application-defined or object-defined error" for numbers without one.
    static std::string standardDescription(std::int32_t number);
    // An error with its standard description.
    static Error standard(std::int32_t number, std::string source = kLibrarySource);

private:
    std::int32_t number_;
    std::string source_;
    std::string description_;
};

}  // namespace qor::automation
