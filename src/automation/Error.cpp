/*
 * Builds errors from a number. standard() takes the text from kStandardErrors through
 * standardDescription(), a linear search whose first match wins, and a number not in the table
 * gets the general application-defined text.
 */
#include "automation/Error.h"

namespace qor::automation {

Error::Error(std::int32_t number, std::string description, std::string source)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {}

std::string Error::standardDescription(std::int32_t number) {
    for (const StandardError& e : kStandardErrors) {
        if (e.number == number) return e.description;
    }
    return "Application-defined or object-defined error";
}

Error Error::standard(std::int32_t number, std::string source) {
    return Error(number, standardDescription(number), std::move(source));
}

}  // namespace qor::automation
