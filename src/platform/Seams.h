#pragma once
// The one way the library's replaceable parts are reached and replaced.
//
// A layer lists its replaceable parts as the pointer members of a struct, null
// meaning "the real default", and names those members in a static tuple
// `members` (see platform/Services.h). Its accessors return the replacement in
// force or, without one, the real default, made on first use and kept for the
// life of the process so that objects torn down late can still reach it.
//
// A replacement is put in force for a scope with ScopedOverrides, which gives
// back what was there when it ends, or for the whole process with
// setOverrides. Only the non-null members of the struct handed over replace
// anything. Everything runs on the one user-interface thread.
#include <memory>
#include <tuple>

namespace qor::platform {

// The replacements in force for the parts that Parts lists.
template <class Parts>
Parts& overrides() {
    static Parts parts;
    return parts;
}

// Puts the non-null members of with in force for the process.
template <class Parts>
void setOverrides(const Parts& with) {
    std::apply([&](auto... member) { ((with.*member ? void(overrides<Parts>().*member = with.*member) : void()), ...); },
               Parts::members);
}

// Puts the non-null members of with in force until destroyed, then restores what was there.
template <class Parts>
class ScopedOverrides {
public:
    explicit ScopedOverrides(const Parts& with) : saved_(overrides<Parts>()) { setOverrides(with); }
    ~ScopedOverrides() { overrides<Parts>() = saved_; }
    ScopedOverrides(const ScopedOverrides&) = delete;
    ScopedOverrides& operator=(const ScopedOverrides&) = delete;

private:
    Parts saved_;
};

// What an accessor returns: the replacement, or else the one real T of the process.
template <class T>
T& replacementOrReal(T* replacement, std::unique_ptr<T> (*makeReal)()) {
    if (replacement) return *replacement;
    static T* const real = makeReal().release();
    return *real;
}

}  // namespace qor::platform
