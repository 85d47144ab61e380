#include "driver.h"

#include <algorithm>
#include <map>

#include "pe_exports.h"
#include "text.h"

namespace playerhost {

using player_host::kExportCount;
using player_host::kExportNames;
using player_host::kUnicodeExportCount;
using player_host::kUnicodeExportNames;

namespace {

bool EndsWithDll(const std::wstring& s) {
    return s.size() >= 4 && !_wcsicmp(s.c_str() + s.size() - 4, L".dll");
}

// The platform's calls take a path longer than MAX_PATH only in the \\?\ form.
std::wstring Long(const std::wstring& path) {
    if (path.size() < MAX_PATH - 12 || path.rfind(L"\\\\?\\", 0) == 0) return path;
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::string Shown(const std::wstring& path) {
    return Utf8(path);
}

std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", n);
    LocalFree(text);
    while (!message.empty() && wcschr(L"\r\n .", message.back())) message.pop_back();
    const std::string number = "error " + std::to_string(code);
    return message.empty() ? number : Utf8(message) + " (" + number + ")";
}

// What of a view may be read, page run by page run: the system's mapping of an image can leave
// pages inaccessible, and a table that lies there must be refused, not read.
pe::Image Readable(const BYTE* view) {
    pe::Image image{view, 0, {}};
    MEMORY_BASIC_INFORMATION info;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    for (const BYTE* at = view;
         VirtualQuery(at, &info, sizeof info) == sizeof info && info.AllocationBase == view;
         at = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize) {
        const uint64_t begin = static_cast<const BYTE*>(info.BaseAddress) - view;
        image.size = begin + info.RegionSize;
        if (info.State == MEM_COMMIT && (info.Protect & readable) && !(info.Protect & PAGE_GUARD))
            image.readable.push_back({begin, image.size});
    }
    return image;
}

// The export names of a DLL mapped as an image (the section object the loader maps, without the
// loading: no import is resolved and none of its code runs), with their ordinals; false with the
// reason. Mapped by hand rather than with LOAD_LIBRARY_AS_IMAGE_RESOURCE, which Wine does not take
// for a path beyond MAX_PATH.
bool ReadExports(const std::wstring& path, std::map<std::string, pe::Export>& exports, std::string& error) {
    HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE section = file == INVALID_HANDLE_VALUE
                         ? nullptr
                         : CreateFileMappingW(file, nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr);
    const void* view = section ? MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (!view) {
        error = "cannot read " + Shown(path) + ": " + SystemMessage(GetLastError());
        if (section) CloseHandle(section);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return false;
    }
    const bool ok = pe::ReadExports(Readable(static_cast<const BYTE*>(view)), exports, error);
    UnmapViewOfFile(view);
    CloseHandle(section);
    CloseHandle(file);
    if (!ok) error = Shown(path) + " " + error;
    return ok;
}

// The file's own headers: a DLL, a PE of this host's width.
bool CheckHeaders(const std::wstring& path, std::string& error) {
    const std::string shown = Shown(path);
    HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open " + shown + ": " + SystemMessage(GetLastError());
        return false;
    }
    BYTE head[4096] = {};
    DWORD got = 0;
    ReadFile(file, head, sizeof head, &got, nullptr);
    CloseHandle(file);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head);
    if (got == 0) {
        error = shown + " is an empty file, not a DLL";
        return false;
    }
    const LONG at = got >= sizeof *dos && dos->e_magic == IMAGE_DOS_SIGNATURE ? dos->e_lfanew : -1;
    if (at < 0 || static_cast<DWORD>(at) + sizeof(IMAGE_NT_HEADERS32) > got ||
        *reinterpret_cast<const DWORD*>(head + at) != IMAGE_NT_SIGNATURE) {
        error = shown + " is not a Windows DLL (it has no PE header)";
        return false;
    }
    const IMAGE_FILE_HEADER& pe = reinterpret_cast<const IMAGE_NT_HEADERS32*>(head + at)->FileHeader;
    const WORD own = sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
    if (pe.Machine != own) {
        const char* width = pe.Machine == IMAGE_FILE_MACHINE_AMD64  ? "a 64-bit DLL"
                            : pe.Machine == IMAGE_FILE_MACHINE_I386 ? "a 32-bit DLL"
                                                                    : "a DLL for another processor";
        error = shown + " is " + width + ", and this playerhost is " + std::to_string(sizeof(void*) * 8) +
                "-bit: use the playerhost.exe beside the drivers of that width";
        return false;
    }
    if (!(pe.Characteristics & IMAGE_FILE_DLL)) {
        error = shown + " is a program, not a DLL";
        return false;
    }
    return true;
}

// By ordinal, each slot must also be the function that the export's name gives: a DLL that is not
// a driver may well have twenty ordinals, and calling one of them as an export would crash.
FARPROC Entry(HMODULE module, bool byOrdinal, const char* name, int ordinal) {
    FARPROC byName = GetProcAddress(module, name);
    FARPROC p = byOrdinal ? GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) : byName;
    return p && p == byName ? p : nullptr;
}

}  // namespace

std::string UnixHint(const std::string& given) {
    if (given.empty() || given[0] != '/') return "";
    return " (" + given +
           " looks like a Unix path: Windows paths start with a drive letter, and under Wine Z: is the "
           "Unix root)";
}

std::wstring ExeDir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);  // no MAX_PATH limit: the buffer grows until the name fits
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring DriverPath(const std::string& arg) {
    std::wstring path = WideFromWtf8(arg);
    if (path.find_first_of(L"\\/:") == std::wstring::npos)
        path = ExeDir() + (EndsWithDll(path) ? path : path + L".dll");
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (!n) return path;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(n < full.size() ? n : 0);
    return full.empty() ? path : full;
}

std::string DriverName(const std::wstring& path) {
    std::wstring name = path.substr(path.find_last_of(L"\\/:") + 1);
    return Utf8(EndsWithDll(name) ? name.substr(0, name.size() - 4) : name);
}

std::vector<std::wstring> DriversBeside() {
    const std::wstring dir = ExeDir();
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Long(dir + L"*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The pattern also matches short 8.3 names; only real .dll files count.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWithDll(found.cFileName))
                names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The directory's own order differs between file systems; the list's must not.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    });
    for (std::wstring& name : names) name = dir + name;
    return names;
}

bool Inspect(const std::wstring& path, bool byOrdinal, std::string& error) {
    DWORD attributes = GetFileAttributesW(Long(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = "no driver at " + Shown(path);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = Shown(path) + " is a folder, not a DLL";
        return false;
    }
    std::map<std::string, pe::Export> exports;
    if (!CheckHeaders(path, error) || !ReadExports(path, exports, error)) return false;
    // An export forwarded to another DLL would have the loader load that one when it is bound.
    std::string forwarded;
    for (int i = 0; i < kExportCount + kUnicodeExportCount; ++i) {
        const char* name = i < kExportCount ? kExportNames[i] : kUnicodeExportNames[i - kExportCount];
        auto found = exports.find(name);
        if (found != exports.end() && found->second.forwarded)
            forwarded += (forwarded.empty() ? "" : ", ") + std::string(name);
    }
    if (!forwarded.empty()) {
        error = Shown(path) + " is not a player driver: it forwards " + forwarded + " to another DLL";
        return false;
    }
    std::string missing;
    int missed = 0;
    for (int i = 0; i < kExportCount; ++i) {
        auto found = exports.find(kExportNames[i]);
        if (found != exports.end() && found->second.rva &&
            (!byOrdinal || found->second.ordinal == static_cast<uint64_t>(i) + 1))
            continue;
        if (missed++) missing += ", ";
        missing += byOrdinal ? std::to_string(i + 1) + " " + kExportNames[i] : kExportNames[i];
    }
    if (!missed) return true;
    error = Shown(path) + " is not a player driver: " + std::to_string(missed) + " of the " +
            std::to_string(kExportCount) + " exports " +
            (byOrdinal ? (missed == 1 ? "is not at its ordinal: " : "are not at their ordinals: ")
                       : (missed == 1 ? "is missing: " : "are missing: ")) +
            missing;
    return false;
}

bool Driver::Open(const std::wstring& path, bool byOrdinal, std::string& error) {
    Close();
    if (!Inspect(path, byOrdinal, error)) return false;
    // Whatever the driver imports is looked for in its own folder and the system's only, never in
    // the current directory or along PATH; a missing dependency shows no dialog box.
    DWORD mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &mode);
    module_ = LoadLibraryExW(Long(path).c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    const DWORD code = GetLastError();
    SetThreadErrorMode(mode, nullptr);
    if (!module_) {
        error = "cannot load " + Shown(path) + ": " + SystemMessage(code);
        return false;
    }
    player_host::Slots slots = {};
    for (int i = 0; i < kExportCount; ++i) slots[i] = Entry(module_, byOrdinal, kExportNames[i], i + 1);
    if (std::count(slots, slots + kExportCount, nullptr)) {
        // The export directory said otherwise: a DLL that forwards its exports elsewhere.
        error = "cannot bind the exports of " + Shown(path);
        Close();
        return false;
    }
    // The pair is taken only whole, each at its own ordinal: a driver of twenty exports has neither.
    FARPROC* pair = slots + kExportCount;
    for (int i = 0; i < kUnicodeExportCount; ++i)
        pair[i] = Entry(module_, byOrdinal, kUnicodeExportNames[i], kExportCount + 1 + i);
    if (std::count(pair, pair + kUnicodeExportCount, nullptr))
        std::fill(pair, pair + kUnicodeExportCount, nullptr);
    api_ = player_host::ApiFrom(slots);
    ctx_ = api_.InitPlayer();
    if (!ctx_) {
        error = "InitPlayer of " + Shown(path) + " returned no context";
        Close();
        return false;
    }
    path_ = path;
    name_ = DriverName(path);
    return true;
}

void Driver::Close() {
    if (ctx_) api_.DestroyPlayer(ctx_);
    ctx_ = nullptr;
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    api_ = {};
    form.reset();
}

}  // namespace playerhost
