#include "automation/Error.h"

namespace qor::automation {

Error::Error(std::int32_t number, std::string description, std::string source)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {}

std::string Error::standardDescription(std::int32_t number) {
    switch (number) {
    case errc::InvalidArgument: return "Invalid procedure call or argument";
    case errc::Overflow: return "Overflow";
    case errc::TypeMismatch: return "Type mismatch";
    case errc::ObjectNotSet: return "Object variable or With block variable not set";
    case errc::InvalidUseOfNull: return "Invalid use of Null";
    case errc::WrongThread: return "The object was called from a thread other than the one that created it";
    default: return "Application-defined or object-defined error";
    }
}

Error Error::standard(std::int32_t number, std::string source) {
    return Error(number, standardDescription(number), std::move(source));
}

}  // namespace qor::automation
