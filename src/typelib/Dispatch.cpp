/*
 * Carries out calls by member id and keeps the connected event sinks. invoke checks the thread,
 * the member, the kind of call and the argument count, in that order, before the class's own
 * call() runs, so call() can index args without checking again. Inside call() the conversion
 * helpers turn a misfitting argument into a fault that names its position. advise and unadvise
 * maintain the sink list that raise goes through.
 */
#include "typelib/Dispatch.h"

#include "automation/Error.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

// Only conversion errors are translated, with overflow kept apart from other misfits. An index
// past the end of args throws std::out_of_range, which passes through untouched.
template <typename F>
auto convertArg(const std::vector<Value>& args, std::size_t i, F convert) {
    try {
        return convert(args.at(i).variant());
    } catch (const automation::Error& e) {
        const std::int32_t hr = e.number() == automation::errc::Overflow ? QOR_DISP_E_OVERFLOW : QOR_DISP_E_TYPEMISMATCH;
        throw DispatchFault(hr, e.description(), static_cast<int>(i));
    }
}

}  // namespace

Dispatch::Dispatch() : owner_(std::this_thread::get_id()) {}

Dispatch::~Dispatch() = default;

void Dispatch::checkThread() const {
    if (!onOwnerThread()) {
        throw DispatchFault(QOR_RPC_E_WRONG_THREAD,
                            "The object was called from a thread other than the one that created it; "
                            "call it on the user-interface thread.");
    }
}

// A null result makes invoke answer every id with member not found.
const Interface* Dispatch::dispatchInterface() const {
    const ClassInfo* info = classInfo();
    return info ? &info->dispatch : nullptr;
}

// The member's kind settles a combined flag: Method with PropertyGet (0x1 | 0x2 = 0x3) reads a
// property but calls a method. call() is handed just the one flag that applied.
Value Dispatch::invoke(std::int32_t memberId, unsigned flags, std::vector<Value>& args) {
    checkThread();
    const Interface* iface = dispatchInterface();
    const Member* member = iface ? iface->find(memberId) : nullptr;
    // Events travel from the object to its sinks, so a host cannot call one.
    if (!member || member->kind == MemberKind::Event) {
        throw DispatchFault(QOR_DISP_E_MEMBERNOTFOUND, "Object doesn't support this property or method");
    }

    if (member->kind == MemberKind::Property) {
        // A property's optional arguments (the field a recordset's default
        // member names) are left out, not filled in: leaving one out asks for
        // something else.
        const std::size_t total = member->arguments.size();
        const std::size_t required = member->requiredCount();
        if (flags & invoke::kPropertyPut) {
            // The one extra entry is the new value. A property with one optional argument takes 1
            // or 2 entries, one with a required argument exactly 2.
            if (args.size() < required + 1 || args.size() > total + 1) {
                throw DispatchFault(QOR_DISP_E_BADPARAMCOUNT, "A property write takes its arguments and one value");
            }
            return call(*member, invoke::kPropertyPut, args);
        }
        if (!(flags & invoke::kPropertyGet)) {
            throw DispatchFault(QOR_DISP_E_MEMBERNOTFOUND, "Property is read and written, not called");
        }
        if (args.size() < required || args.size() > total) {
            throw DispatchFault(QOR_DISP_E_BADPARAMCOUNT, "Wrong number of arguments");
        }
        return call(*member, invoke::kPropertyGet, args);
    }

    if (!(flags & invoke::kMethod)) {
        throw DispatchFault(QOR_DISP_E_MEMBERNOTFOUND, "Object doesn't support this property or method");
    }
    const std::size_t total = member->arguments.size();
    if (args.size() > total) throw DispatchFault(QOR_DISP_E_BADPARAMCOUNT, "Wrong number of arguments");
    if (args.size() < member->requiredCount()) {
        // The count given is also the 0-based position of the first missing argument: 1 given
        // where 2 are required blames argument 1.
        throw DispatchFault(QOR_DISP_E_PARAMNOTOPTIONAL, "Argument not optional", static_cast<int>(args.size()));
    }
    // Fills the caller's own vector, which therefore comes back longer when optional arguments
    // were left out.
    for (std::size_t i = args.size(); i < total; ++i) {
        args.emplace_back(automation::Variant(member->arguments[i].defaultValue));
    }
    return call(*member, invoke::kMethod, args);
}

std::uint32_t Dispatch::advise(const Guid& eventIid, std::shared_ptr<EventSink> sink) {
    checkThread();
    const ClassInfo* info = classInfo();
    if (!info || !info->events || !(info->events->iid == eventIid)) {
        throw DispatchFault(QOR_CONNECT_E_NOCONNECTION, "The object raises no events of that interface");
    }
    if (!sink) throw DispatchFault(QOR_E_POINTER, "No sink given");
    // The counter is raised before use, so the first cookie is 1. Cookies are not reused after a
    // disconnect.
    sinks_.emplace_back(++nextCookie_, std::move(sink));
    return nextCookie_;
}

void Dispatch::unadvise(std::uint32_t cookie) {
    checkThread();
    const auto removed = std::erase_if(sinks_, [cookie](const auto& s) { return s.first == cookie; });
    if (removed == 0) throw DispatchFault(QOR_CONNECT_E_NOCONNECTION, "No connection with that cookie");
}

void Dispatch::raise(std::vector<Value> args) {
    // A copy: a sink may disconnect itself or others while being called.
    const auto sinks = sinks_;
    // From here on only locals are used, so a sink may even release this object. The copied
    // pointers keep the sinks alive, and one disconnected during the loop still gets this event.
    // An exception from a sink ends the loop.
    for (const auto& [cookie, sink] : sinks) {
        // A fresh copy for each sink, so that what one writes into its arguments does not reach
        // the next.
        std::vector<Value> copy = args;
        sink->onEvent(dispid::kEvent, copy);
    }
}

std::string Dispatch::textArg(const std::vector<Value>& args, std::size_t i) {
    return convertArg(args, i, [](const automation::Variant& v) { return v.toText(); });
}

std::int16_t Dispatch::integerArg(const std::vector<Value>& args, std::size_t i) {
    return convertArg(args, i, [](const automation::Variant& v) { return v.toInteger(); });
}

automation::Date Dispatch::dateArg(const std::vector<Value>& args, std::size_t i) {
    return convertArg(args, i, [](const automation::Variant& v) { return v.toDate(); });
}

std::int32_t Dispatch::longArg(const std::vector<Value>& args, std::size_t i) {
    return convertArg(args, i, [](const automation::Variant& v) { return v.toLong(); });
}

// Nothing is converted, and the result refers into args: it is valid only while that vector stays
// unchanged.
const automation::Variant& Dispatch::variantArg(const std::vector<Value>& args, std::size_t i) {
    if (!args.at(i).isVariant()) throw DispatchFault(QOR_DISP_E_TYPEMISMATCH, "Type mismatch", static_cast<int>(i));
    return args[i].variant();
}

}  // namespace qor::typelib
