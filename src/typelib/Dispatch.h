#pragma once
// Dispatch by member id: the object model behind the C interface. Each
// published class implements call() for its members; the checks every call
// shares (the member exists, the kind of call fits it, the argument count,
// defaults of optional arguments, the owning thread) live in invoke().
//
// Objects belong to the thread that created them: the controls drive widgets,
// timers and the trap, which live on the user-interface thread, so a call from
// any other thread is refused instead of racing it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/Date.h"
#include "typelib/Identifiers.h"
#include "typelib/Value.h"

namespace qor::typelib {

// Invoke flags; a host may combine Method and PropertyGet when it cannot tell them apart.
namespace invoke {
inline constexpr unsigned kMethod = 0x1;
inline constexpr unsigned kPropertyGet = 0x2;
inline constexpr unsigned kPropertyPut = 0x4;
}  // namespace invoke

// A call that does not fit the member (as opposed to a failure of the
// operation, which is an automation::Error). hresult is the status the C
// interface returns; argIndex the 0-based position of the argument at fault.
class DispatchFault : public std::runtime_error {
public:
    DispatchFault(std::int32_t hresult, std::string description, int argIndex = -1)
        : std::runtime_error(std::move(description)), hresult_(hresult), argIndex_(argIndex) {}
    std::int32_t hresult() const noexcept { return hresult_; }
    int argIndex() const noexcept { return argIndex_; }

private:
    std::int32_t hresult_;
    int argIndex_;
};

// A host's connection to an event interface. The arguments are passed by
// reference, as the published events pass them; what a sink writes into them
// is not read back.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void onEvent(std::int32_t memberId, std::vector<Value>& args) = 0;
};

class Dispatch {
public:
    Dispatch();
    virtual ~Dispatch();
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    // The published class, or null for the engine objects QORDatabase hands out.
    virtual const ClassInfo* classInfo() const { return nullptr; }
    // The members hosts call by id and find by name: the published class's
    // dispatch interface, or the engine object's own.
    virtual const Interface* dispatchInterface() const;

    // Calls a member with args in natural order; by-reference arguments may be
    // written back. Throws DispatchFault when the call does not fit the member
    // or comes from another thread, automation::Error when the operation fails.
    Value invoke(std::int32_t memberId, unsigned flags, std::vector<Value>& args);

    // Connects a sink to the event interface eventIid; returns a cookie for
    // unadvise. Throws DispatchFault for an interface the object does not raise.
    std::uint32_t advise(const Guid& eventIid, std::shared_ptr<EventSink> sink);
    void unadvise(std::uint32_t cookie);
    std::size_t sinkCount() const { return sinks_.size(); }

    // Throws DispatchFault(RPC_E_WRONG_THREAD) off the owning thread.
    void checkThread() const;
    bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }

protected:
    // args has one entry per published argument, omitted optional ones filled
    // with their defaults. For a property write, args holds the property's
    // arguments followed by the new value.
    virtual Value call(const Member& member, unsigned flags, std::vector<Value>& args) = 0;

    // Hands every connected sink the event (member 1); sinks may disconnect or
    // release the object from inside.
    void raise(std::vector<Value> args);

    // Argument conversions that report a misfit as the argument's fault.
    static std::string textArg(const std::vector<Value>& args, std::size_t i);
    static std::int16_t integerArg(const std::vector<Value>& args, std::size_t i);
    static automation::Date dateArg(const std::vector<Value>& args, std::size_t i);
    static std::int32_t longArg(const std::vector<Value>& args, std::size_t i);
    // The argument as a plain variant; an object reference or an array does not fit.
    static const automation::Variant& variantArg(const std::vector<Value>& args, std::size_t i);

private:
    std::thread::id owner_;
    std::vector<std::pair<std::uint32_t, std::shared_ptr<EventSink>>> sinks_;
    std::uint32_t nextCookie_ = 0;
};

}  // namespace qor::typelib
