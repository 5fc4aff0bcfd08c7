// A host written in C++, through the same C interface as c-host.c and with the
// same output: what a host window would show of the three controls of
// libQORCommonFixtures on an application folder.
//
//   cpp-host APPDIR
//
// Here the library's references and variants are owned by small RAII types,
// and each event goes to a lambda.
#include <qorcom.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr QORGUID kIID_IUnknown = QOR_IID_IUnknown;
constexpr QORGUID kIID_IDispatch = QOR_IID_IDispatch;
constexpr QORGUID kIID_IClassFactory = QOR_IID_IClassFactory;
constexpr QORGUID kCLSID_main = QOR_CLSID_main;
constexpr QORGUID kCLSID_clock = QOR_CLSID_clock;
constexpr QORGUID kCLSID_selector = QOR_CLSID_selector;
constexpr QORGUID kIID___main = QOR_IID___main;
constexpr QORGUID kIID___clock = QOR_IID___clock;
constexpr QORGUID kIID___selector = QOR_IID___selector;

bool operator==(const QORGUID& a, const QORGUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A failed call, with the library's description when it gave one.
class CallFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void check(QORHRESULT hr, const std::string& what, QOREXCEPINFO* excep = nullptr) {
    if (QOR_SUCCEEDED(hr)) return;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    std::string why = code;
    if (excep && hr == QOR_DISP_E_EXCEPTION && excep->description) {
        why = std::string(excep->description) + " (error " + std::to_string(excep->number) + ")";
    }
    if (excep) QorExcepInfoClear(excep);
    throw CallFailed(what + " failed: " + why);
}

// An owned reference to one of the library's objects.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() {
        if (p_) p_->lpVtbl->Release(p_);
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    void** out() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// A variant the host owns, cleared when it goes.
class Variant {
public:
    Variant() { QorVariantInit(&v_); }
    explicit Variant(const std::string& text) : Variant() {
        v_.vt = QOR_VT_BSTR;
        v_.u.bstrVal = QorStringAlloc(text.c_str());
    }
    static Variant i2(std::int16_t n) {
        Variant v;
        v.v_.vt = QOR_VT_I2;
        v.v_.u.iVal = n;
        return v;
    }
    static Variant date(double serial) {
        Variant v;
        v.v_.vt = QOR_VT_DATE;
        v.v_.u.date = serial;
        return v;
    }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept : v_(other.v_) { QorVariantInit(&other.v_); }
    ~Variant() { QorVariantClear(&v_); }

    // The argument that passes this variant by reference.
    QORVARIANT byRef() {
        QORVARIANT arg;
        QorVariantInit(&arg);
        arg.vt = QOR_VT_BYREF | QOR_VT_VARIANT;
        arg.u.pvarVal = &v_;
        return arg;
    }
    QORVARIANT* get() { return &v_; }

private:
    QORVARIANT v_;
};

// What an event argument holds; events pass every argument by reference.
const QORVARIANT& valueOf(const QORVARIANT& arg) {
    return arg.vt == (QOR_VT_BYREF | QOR_VT_VARIANT) && arg.u.pvarVal ? *arg.u.pvarVal : arg;
}
std::string textOf(const QORVARIANT& arg) {
    const QORVARIANT& v = valueOf(arg);
    return v.vt == QOR_VT_BSTR && v.u.bstrVal ? v.u.bstrVal : "";
}

// The host's side of a control's event interface. The library holds a
// reference while connected; the sink lives on the host's stack, so its count
// only guards against being released more often than taken.
class Sink : public QORDispatch {
public:
    using Handler = std::function<void(std::span<const QORVARIANT>)>;
    Sink(const QORGUID& events, Handler handler) : events_(events), handler_(std::move(handler)) { lpVtbl = &kVtbl; }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    const QORGUID& events() const { return events_; }

private:
    static Sink* self(QORDispatch* d) { return static_cast<Sink*>(d); }
    static QORHRESULT queryInterface(QORDispatch* d, const QORGUID* iid, void** out) {
        if (!(*iid == kIID_IUnknown || *iid == kIID_IDispatch || *iid == self(d)->events_)) {
            *out = nullptr;
            return QOR_E_NOINTERFACE;
        }
        *out = d;
        addRef(d);
        return QOR_S_OK;
    }
    static std::uint32_t addRef(QORDispatch* d) { return ++self(d)->refs_; }
    static std::uint32_t release(QORDispatch* d) { return --self(d)->refs_; }
    static QORHRESULT getIDsOfNames(QORDispatch*, const char* const*, std::uint32_t, std::int32_t*) {
        return QOR_E_NOTIMPL;
    }
    static QORHRESULT invoke(QORDispatch* d, std::int32_t memberId, std::uint16_t, QORVARIANT* args,
                             std::uint32_t count, QORVARIANT*, QOREXCEPINFO*, std::uint32_t*) {
        if (memberId != QOR_DISPID_EVENT) return QOR_DISP_E_MEMBERNOTFOUND;
        self(d)->handler_(std::span<const QORVARIANT>(args, count));
        return QOR_S_OK;
    }
    static QORHRESULT advise(QORDispatch*, const QORGUID*, QORDispatch*, std::uint32_t*) { return QOR_E_NOTIMPL; }
    static QORHRESULT unadvise(QORDispatch*, std::uint32_t) { return QOR_E_NOTIMPL; }
    static constexpr QORDispatchVtbl kVtbl = {queryInterface, addRef, release, getIDsOfNames,
                                              invoke,         advise, unadvise};

    QORGUID events_;
    Handler handler_;
    std::uint32_t refs_ = 1;
};

// A control created by its class identifier, with one sink connected for its life.
class Control {
public:
    Control(const QORGUID& clsid, std::string name, Sink& sink) : name_(std::move(name)) {
        Ref<QORClassFactory> factory;
        check(DllGetClassObject(&clsid, &kIID_IClassFactory, factory.out()), name_);
        check(factory->lpVtbl->CreateInstance(factory.get(), nullptr, &kIID_IDispatch, object_.out()), name_);
        check(object_->lpVtbl->Advise(object_.get(), &sink.events(), &sink, &cookie_), name_ + ": connecting");
    }
    ~Control() { object_->lpVtbl->Unadvise(object_.get(), cookie_); }

    // Calls a method with arguments by reference; the result, when there is one, is the caller's.
    Variant call(std::int32_t memberId, const char* member, std::span<Variant* const> args = {}) {
        QORVARIANT refs[8];
        std::size_t n = 0;
        for (Variant* a : args) refs[n++] = a->byRef();
        Variant result;
        QOREXCEPINFO excep{};
        std::uint32_t argErr = 0;
        check(object_->lpVtbl->Invoke(object_.get(), memberId, QOR_DISPATCH_METHOD, refs,
                                      static_cast<std::uint32_t>(n), result.get(), &excep, &argErr),
              name_ + "." + member, &excep);
        return result;
    }
    void start(std::int32_t memberId, const std::string& appDir) {
        Variant path(appDir);
        Variant* args[] = {&path};
        call(memberId, "start", args);
    }

private:
    std::string name_;
    Ref<QORDispatch> object_;
    std::uint32_t cookie_ = 0;
};

struct Selection {
    std::int16_t key = 0;
    double startDate = 0, endDate = 0;
    bool reported = false;
};

int run(std::string appDir) {
    // The controls take the folder with its trailing separator.
    if (appDir.back() != '/') appDir += '/';

    // The selector reports its default selection when it starts.
    Selection selection;
    Sink selectionSink(kIID___selector, [&](std::span<const QORVARIANT> a) {
        // evSelectFixtures(pID, pDescription1, pDescription2, pOption1, pOption2, pStartdate, pEnddate, pOrderid)
        if (a.size() != 8) return;
        selection = {valueOf(a[0]).u.iVal, valueOf(a[5]).u.date, valueOf(a[6]).u.date, true};
        std::printf("Selection: %s\n", textOf(a[1]).c_str());
        if (!textOf(a[2]).empty()) std::printf("           %s\n", textOf(a[2]).c_str());
    });
    Control selector(kCLSID_selector, "selector", selectionSink);
    selector.start(QOR_DISPID_selector_start, appDir);
    if (!selection.reported) throw CallFailed("the selector reported no selection");

    // The fixture list, on the selection the selector reported.
    Sink rowSink(kIID___main, [](std::span<const QORVARIANT> a) {
        // fixtureInfo(pRow, pInfo1l, pInfo1r, pInfo2a, pInfo2b, pInfo3a, pInfo3b, pImageName)
        if (a.size() != 8) return;
        char row[16];
        std::snprintf(row, sizeof row, "%3d", valueOf(a[0]).u.iVal);
        std::string line = row;
        // Rows after the end of the list come blank.
        if (!textOf(a[1]).empty() || !textOf(a[3]).empty()) {
            line += "  " + textOf(a[1]) + " " + textOf(a[2]) + "  " + textOf(a[3]) + " v " + textOf(a[4]) + "  " +
                    textOf(a[5]) + ", " + textOf(a[6]);
            if (!textOf(a[7]).empty()) line += "  [" + textOf(a[7]) + "]";
        }
        std::printf("%s\n", line.c_str());
    });
    Control list(kCLSID_main, "main", rowSink);
    list.start(QOR_DISPID_main_start, appDir);
    Variant key = Variant::i2(selection.key);
    Variant from = Variant::date(selection.startDate);
    Variant to = Variant::date(selection.endDate);
    Variant* range[] = {&key, &from, &to};
    std::printf("\nFixtures:\n");
    list.call(QOR_DISPID_main_selectFixtureMode, "selectFixtureMode", range);
    std::printf("\nNext page:\n");
    Variant moved = list.call(QOR_DISPID_main_moveNextPage, "moveNextPage");
    if (moved.get()->vt == QOR_VT_BOOL && moved.get()->u.boolVal == QOR_VARIANT_FALSE) {
        std::printf("  (the list is at its end)\n");
    }

    // The countdown reports its target's two texts when it starts.
    std::printf("\n");
    Sink clockSink(kIID___clock, [](std::span<const QORVARIANT> a) {
        // fixtureInfo(sDescription1, sDescription2)
        if (a.size() != 2) return;
        std::printf("Countdown: %s\n           %s\n", textOf(a[0]).c_str(), textOf(a[1]).c_str());
    });
    Control countdown(kCLSID_clock, "clock", clockSink);
    countdown.start(QOR_DISPID_clock_start, appDir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: cpp-host APPDIR\nShows what the fixture list, the countdown and the selector report on "
                    "APPDIR.\n");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: cpp-host APPDIR\n");
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(argv[1], ec)) {
        std::fprintf(stderr, "cpp-host: no such folder: %s (qor-db sample DIR writes one)\n", argv[1]);
        return 1;
    }
    try {
        return run(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cpp-host: %s\n", e.what());
        return 1;
    }
}
