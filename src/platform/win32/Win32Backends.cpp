// The real backends of the platform services on Windows. The library's own
// headers come first: <windows.h> turns the registry's constant names, which
// platform/Registry.h declares, into macros.
#include "platform/RealBackends.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Zone.h"

#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>

#include <cmath>
#include <string>

#include "automation/Error.h"
#include "automation/win32/WideText.h"

namespace qor::platform {
namespace win32 {
namespace {

using automation::win32::narrow;
using automation::win32::widen;

// 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
constexpr long long kUnixEpochTicks = 116444736000000000LL;

// Joining the two halves gives a signed 64-bit tick count, and the epoch is subtracted before the
// change to double so that no low digits are lost early. 116444736010000000 ticks become 1.0;
// times before 1970 come out negative.
double unixSeconds(const FILETIME& ft) {
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return static_cast<double>(static_cast<long long>(t.QuadPart) - kUnixEpochTicks) / 1e7;
}

// Milliseconds stay zero, so the times offsetAt compares are whole seconds.
SYSTEMTIME systemTimeOf(automation::Date date) {
    const auto p = date.parts();
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(p.year);
    st.wMonth = static_cast<WORD>(p.month);
    st.wDay = static_cast<WORD>(p.day);
    st.wDayOfWeek = static_cast<WORD>(p.dayOfWeek);
    st.wHour = static_cast<WORD>(p.hour);
    st.wMinute = static_cast<WORD>(p.minute);
    st.wSecond = static_cast<WORD>(p.second);
    return st;
}

// Strips blanks from both ends, and only the space character. A text of nothing but blanks is
// emptied by the first loop, which leaves start at 0 and the result empty.
std::string trimmed(std::wstring text) {
    while (!text.empty() && text.back() == L' ') text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == L' ') ++start;
    return narrow(std::wstring_view(text).substr(start));
}

class SystemClock : public Clock {
public:
    automation::Date utcNow() const override {
        // Rounding is downwards: a reading of 12.3456 seconds is given as 12.345.
        FILETIME ft;
        ::GetSystemTimePreciseAsFileTime(&ft);
        // Milliseconds, as the other platform's clock gives them.
        return automation::Date::fromUnixSeconds(std::floor(unixSeconds(ft) * 1000.0) / 1000.0);
    }
};

class Win32Locale : public Locale {
public:
    std::string formatShortDate(int year, int month, int day) const override {
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(year);
        st.wMonth = static_cast<WORD>(month);
        st.wDay = static_cast<WORD>(day);
        wchar_t buffer[255];
        // The count returned includes the terminating zero, hence n - 1 below. A result of 0 means
        // the system refused the date, such as 30 February, and becomes an InvalidArgument error.
        const int n = ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 255, nullptr);
        if (n <= 0) throw automation::Error::standard(automation::errc::InvalidArgument);
        return narrow(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));
    }

    std::string formatTime24(int hour, int minute) const override {
        SYSTEMTIME st{};
        // Only the hour and minute matter; 30 December 1899, day zero of Automation dates, merely
        // makes the structure a valid date.
        st.wYear = 1899;
        st.wMonth = 12;
        st.wDay = 30;
        st.wHour = static_cast<WORD>(hour);
        st.wMinute = static_cast<WORD>(minute);
        wchar_t buffer[255];
        const int n = ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT,
                                        TIME_FORCE24HOURFORMAT | TIME_NOSECONDS | TIME_NOTIMEMARKER, &st, nullptr,
                                        buffer, 255);
        if (n <= 0) throw automation::Error::standard(automation::errc::InvalidArgument);
        // Leaving the marker out leaves the blank that stood before it.
        return trimmed(std::wstring(buffer, static_cast<std::size_t>(n - 1)));
    }

    bool parseNumber(const std::string& text, double& out) const override {
        // The system's own reading of a number in the user's format, as the
        // Automation conversions do it.
        std::wstring wide = widen(text);
        double value = 0;
        // The 0 leaves the user's own overrides of the locale in force, so where the decimal sign
        // is a comma, "1,5" gives 1.5. On failure out keeps what the caller had in it.
        if (FAILED(::VarR8FromStr(wide.data(), LOCALE_USER_DEFAULT, 0, &value))) return false;
        out = value;
        return true;
    }

    std::string name() const override {
        wchar_t buffer[LOCALE_NAME_MAX_LENGTH];
        const int n = ::GetUserDefaultLocaleName(buffer, LOCALE_NAME_MAX_LENGTH);
        // An empty name tells the caller that the system gave none.
        return n > 0 ? narrow(std::wstring_view(buffer, static_cast<std::size_t>(n - 1))) : std::string();
    }
};

class Win32MessageBoxes : public MessageBoxes {
public:
    MessageBoxAnswer show(const MessageBoxRequest& r) override {
        // The box has no owner window, so MB_TASKMODAL is what keeps the thread's other top-level
        // windows from taking input while it is open.
        UINT flags = MB_TASKMODAL | MB_SETFOREGROUND;
        switch (r.buttons) {
        case MessageBoxButtons::Ok: flags |= MB_OK; break;
        case MessageBoxButtons::OkCancel: flags |= MB_OKCANCEL; break;
        case MessageBoxButtons::YesNo: flags |= MB_YESNO; break;
        }
        switch (r.icon) {
        case MessageBoxIcon::None: break;
        case MessageBoxIcon::Critical: flags |= MB_ICONERROR; break;
        case MessageBoxIcon::Question: flags |= MB_ICONQUESTION; break;
        case MessageBoxIcon::Exclamation: flags |= MB_ICONWARNING; break;
        case MessageBoxIcon::Information: flags |= MB_ICONINFORMATION; break;
        }
        const std::wstring text = widen(r.text);
        // Only an absent title is replaced by the program's name; one that is present but empty is
        // shown as it is.
        const std::wstring title = r.title ? widen(*r.title) : applicationName();
        switch (::MessageBoxW(nullptr, text.c_str(), title.c_str(), flags)) {
        case IDCANCEL: return MessageBoxAnswer::Cancel;
        case IDYES: return MessageBoxAnswer::Yes;
        case IDNO: return MessageBoxAnswer::No;
        // IDOK arrives here, which is also what a box with only an OK button returns when it is
        // closed with Escape.
        default: return MessageBoxAnswer::Ok;
        }
    }

private:
    // No title given: the host program's name, as a box without a title of its own shows it.
    static std::wstring applicationName() {
        wchar_t path[MAX_PATH];
        const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring name(path, n);
        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text
        // is kept. C:\Apps\host.exe becomes host.exe and then host; only the last extension goes,
        // so a.b.exe gives a.b.
        name = name.substr(name.find_last_of(L"\\/") + 1);
        const auto dot = name.find_last_of(L'.');
        return dot == std::wstring::npos ? name : name.substr(0, dot);
    }
};

class Win32Shell : public Shell {
public:
    std::int32_t execute(const ShellRequest& request) override {
        // The wide copies are named locals because ShellExecuteW gets pointers into them, which
        // must stay valid through the call.
        const std::wstring op = widen(request.operation);
        const std::wstring file = widen(request.file);
        const std::wstring params = widen(request.parameters);
        const std::wstring dir = widen(request.directory);
        // Empty texts are passed as null, which has a meaning of its own here: the default verb
        // for the operation, no parameters, and the current directory.
        const HINSTANCE result = ::ShellExecuteW(nullptr, op.empty() ? nullptr : op.c_str(), file.c_str(),
                                                 params.empty() ? nullptr : params.c_str(),
                                                 dir.empty() ? nullptr : dir.c_str(), request.showCommand);
        // The result is a status number in the guise of a handle: above 32 is success, the rest
        // are error codes. It goes through INT_PTR because a pointer cannot be cast straight to a
        // narrower integer on 64-bit Windows.
        return static_cast<std::int32_t>(reinterpret_cast<INT_PTR>(result));
    }
};

class Win32Screen : public Screen {
public:
    double logicalDpiX() const override {
        HWND desktop = ::GetDesktopWindow();
        HDC dc = ::GetDC(desktop);
        // 96 is the Windows standard of 100% scaling, used both when there is no device context
        // and when the reported value is not positive.
        const int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSX) : 96;
        if (dc) ::ReleaseDC(desktop, dc);
        return dpi > 0 ? dpi : 96.0;
    }
};

// The pictures belong to the library's windows, which the Windows target does not have.
class NoPictures : public Pictures {
public:
    PicturePtr load(const std::string&) override {
        throw automation::Error::standard(automation::errc::InvalidPicture);
    }
};

}  // namespace

// Lets Windows convert the instant with the rules of its year, then measures how far the local
// time lies from UTC. Any failure of the zone calls gives a default ZoneOffset.
ZoneOffset Win32Zone::offsetAt(automation::Date utc) const {
    const SYSTEMTIME at = systemTimeOf(utc);
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    TIME_ZONE_INFORMATION rules{};
    if (::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ||
        !::GetTimeZoneInformationForYear(at.wYear, &zone, &rules)) {
        return ZoneOffset{};
    }
    SYSTEMTIME local{};
    if (!::SystemTimeToTzSpecificLocalTime(&rules, &at, &local)) return ZoneOffset{};
    FILETIME a, b;
    ::SystemTimeToFileTime(&at, &a);
    ::SystemTimeToFileTime(&local, &b);
    // Both times are read as if they were UTC, so their difference is the offset: 12:00 UTC
    // against 14:00 local gives 7200. Rounding removes what the division into doubles leaves over.
    const int offset = static_cast<int>(std::llround(unixSeconds(b) - unixSeconds(a)));
    // Bias is in minutes and is what is added to local time to get UTC, hence the minus sign. With
    // a Bias of -60 the standard offset is 3600, so 7200 counts as daylight time. A wMonth of 0
    // means the rules have no change to daylight time.
    const bool daylight = rules.DaylightDate.wMonth != 0 && rules.DaylightBias != 0 && offset != -rules.Bias * 60;
    return ZoneOffset{offset, daylight};
}

bool Win32Zone::hasDaylightTime() const {
    TIME_ZONE_INFORMATION rules{};
    // This asks about the zone's present rules, where observesDaylightTimeIn asks about one
    // year's. TIME_ZONE_ID_UNKNOWN is the system's answer for a zone that makes no changes.
    return ::GetTimeZoneInformation(&rules) != TIME_ZONE_ID_UNKNOWN && rules.DaylightDate.wMonth != 0 &&
           rules.DaylightBias != 0;
}

// The rules are fetched for the year asked about, since a zone may have kept daylight time in some
// years and not in others. False on failure too, in which case utcToLocal leaves its caller's flag
// alone.
bool Win32Zone::observesDaylightTimeIn(int year) const {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    TIME_ZONE_INFORMATION rules{};
    if (::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ||
        !::GetTimeZoneInformationForYear(static_cast<USHORT>(year), &zone, &rules)) {
        return false;
    }
    return rules.DaylightDate.wMonth != 0 && rules.DaylightBias != 0;
}

std::string Win32Zone::id() const {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return {};
    // The key name is the zone's Windows name, such as "W. Europe Standard Time", and does not
    // change with the display language as the zone's other names do.
    return narrow(zone.TimeZoneKeyName);
}

}  // namespace win32

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<win32::SystemClock>(); }
std::unique_ptr<TimeZone> makeSystemTimeZone() { return std::make_unique<win32::Win32Zone>(); }
std::unique_ptr<Locale> makeSystemLocale() { return std::make_unique<win32::Win32Locale>(); }
// Each call makes a registry with its own table of open keys, so a key must be queried and closed
// through the object that opened it.
std::unique_ptr<Registry> makeFileRegistry() { return std::make_unique<win32::Win32Registry>(); }
std::unique_ptr<MessageBoxes> makeQtMessageBoxes() { return std::make_unique<win32::Win32MessageBoxes>(); }
std::unique_ptr<Shell> makeSystemShell() { return std::make_unique<win32::Win32Shell>(); }
std::unique_ptr<Screen> makeQtScreen() { return std::make_unique<win32::Win32Screen>(); }
// Creating this succeeds; the InvalidPicture error comes only when a picture is loaded.
std::unique_ptr<Pictures> makeQtPictures() { return std::make_unique<win32::NoPictures>(); }

}  // namespace qor::platform
