/*
 * Replaces the Windows calls a driver DLL imports, so that a test can script what the driver sees
 * and read back what it called. A Recorder points g_world at its World and then overwrites the
 * driver's import slots with the fakes; each fake logs its call first and, where the answer can be
 * scripted, takes it from the World. ExpectMessages compares the logged messages with an expected
 * list and empties the log for the next step. Teardown restores the slots before it clears
 * g_world, because the fakes read g_world without a null check.
 */
#include "recorder.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

namespace {

// The fakes must keep the imports' own signatures and so have no parameter to carry their World.
// Hence one global, and one Recorder in use at a time.
World* g_world = nullptr;

void Log(Call call) {
    if (!g_world) return;
    // Runs before the entry is added and before the fake reads its answer, so a hook can change
    // the World in time for this very call.
    if (g_world->beforeCall) g_world->beforeCall();
    g_world->log.push_back(std::move(call));
}

// Records the answer of the call logged last, and returns it.
LRESULT Answered(LRESULT result) {
    // Finds the entry by position alone, so nothing else may be logged between a fake's own Log
    // and this.
    if (g_world && !g_world->log.empty()) g_world->log.back().result = static_cast<UINT_PTR>(result);
    return result;
}
HWND Answered(HWND result) {
    Answered(reinterpret_cast<LRESULT>(result));
    return result;
}

// Covers the player window only; the title window fails here, which is why both SendMessage fakes
// test for it first.
bool Alive(HWND hwnd) {
    return g_world->present && hwnd == kPlayerWnd;
}

HWND WINAPI FakeFindWindowA(LPCSTR cls, LPCSTR name) {
    Call c{"FindWindowA"};
    c.text = cls ? cls : "";
    c.arg[0] = reinterpret_cast<UINT_PTR>(cls);
    c.arg[1] = reinterpret_cast<UINT_PTR>(name);
    // Logged as a copy, since c.text is still needed for the class comparison.
    Log(c);
    World& w = *g_world;
    if (!w.present || (!w.windowClass.empty() && w.windowClass != c.text) || name) return nullptr;
    // Only successful lookups count down, and 0 sets no limit. With 2, the second lookup still
    // returns the handle, but a message sent to it afterwards gets 0.
    if (w.lookupsLeft > 0 && --w.lookupsLeft == 0) {
        // The window closes right after this lookup has returned its handle.
        w.present = false;
    }
    return Answered(kPlayerWnd);
}

// The title window's text is served even when the player window is gone; everything else reaches
// reply only while the player window is present.
LRESULT WINAPI FakeSendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Call c{"SendMessageA", hwnd, msg, wp, lp};
    Log(c);
    if (hwnd == kTitleWnd && msg == WM_GETTEXT && g_world->titleWindowAlive) {
        // The capacity includes the terminator: 4 for "Harbour" copies "Har" and answers 3. Zero
        // has to leave here, because wp - 1 would wrap to a huge limit.
        if (wp == 0) return 0;
        size_t n = g_world->titleText.size();
        if (n > wp - 1) n = wp - 1;
        memcpy(reinterpret_cast<char*>(lp), g_world->titleText.data(), n);
        reinterpret_cast<char*>(lp)[n] = 0;
        return Answered(static_cast<LRESULT>(n));
    }
    if (!Alive(hwnd)) return 0;
    return Answered(g_world->reply(msg, wp, lp));
}

// A wide text copied as the window manager copies it: at most capacity - 1 units and a terminator.
LRESULT CopyWide(const std::wstring& text, LPWSTR buffer, WPARAM capacity) {
    if (capacity == 0) return 0;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    memcpy(buffer, text.data(), n * sizeof(wchar_t));
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

// Shares reply with the ANSI fake. The script is not told which variant was called; only the log
// shows it.
LRESULT WINAPI FakeSendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Call c{"SendMessageW", hwnd, msg, wp, lp};
    Log(c);
    if (hwnd == kTitleWnd && msg == WM_GETTEXT && g_world->titleWindowAlive)
        return Answered(CopyWide(g_world->titleTextW, reinterpret_cast<LPWSTR>(lp), wp));
    if (!Alive(hwnd)) return 0;
    return Answered(g_world->reply(msg, wp, lp));
}

BOOL WINAPI FakePostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Call c{"PostMessageA", hwnd, msg, wp, lp};
    Log(c);
    return Alive(hwnd) ? TRUE : FALSE;
}

int WINAPI FakeGetWindowTextA(HWND hwnd, LPSTR buffer, int capacity) {
    Call c{"GetWindowTextA", hwnd};
    c.arg[2] = static_cast<UINT_PTR>(capacity);
    Log(c);
    // Must come before the window check, which writes a terminator into buffer[0].
    if (capacity <= 0) return 0;
    if (!Alive(hwnd)) {
        buffer[0] = 0;
        return 0;
    }
    size_t n = g_world->caption.size();
    if (n > static_cast<size_t>(capacity - 1)) n = capacity - 1;
    memcpy(buffer, g_world->caption.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int WINAPI FakeGetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
    Call c{"GetWindowTextW", hwnd};
    c.arg[2] = static_cast<UINT_PTR>(capacity);
    Log(c);
    if (capacity <= 0) return 0;
    if (!Alive(hwnd)) {
        buffer[0] = 0;
        return 0;
    }
    // Only a positive capacity gets this far; a negative one would become a huge WPARAM and defeat
    // the limit in CopyWide.
    return static_cast<int>(CopyWide(g_world->captionW, buffer, static_cast<WPARAM>(capacity)));
}

HWND WINAPI FakeGetForegroundWindow() {
    Log(Call{"GetForegroundWindow"});
    return Answered(g_world->foreground);
}

// A fixed id, so that a test can make foregroundThread equal to it and have the attach refused.
DWORD WINAPI FakeGetCurrentThreadId() {
    Log(Call{"GetCurrentThreadId"});
    return kSelfThread;
}

DWORD WINAPI FakeGetWindowThreadProcessId(
    HWND hwnd, LPDWORD pid) {  // NOLINT(readability-non-const-parameter): the import's own signature
    Call c{"GetWindowThreadProcessId", hwnd};
    c.arg[1] = reinterpret_cast<UINT_PTR>(pid);
    Log(c);
    // A null window yields thread 0, which FakeAttachThreadInput refuses. The pid pointer is
    // logged but not written through.
    return hwnd ? g_world->foregroundThread : 0;
}

BOOL WINAPI FakeAttachThreadInput(DWORD self, DWORD other, BOOL attach) {
    Call c{"AttachThreadInput"};
    c.arg[0] = self;
    c.arg[1] = other;
    c.arg[2] = static_cast<UINT_PTR>(attach);
    Log(c);
    // Windows refuses to attach a thread to itself or to no thread.
    return other != 0 && other != self;
}

BOOL WINAPI FakeSetForegroundWindow(HWND hwnd) {
    Log(Call{"SetForegroundWindow", hwnd});
    return Alive(hwnd);
}

HINSTANCE WINAPI FakeShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir,
                                   INT show) {
    Call c{"ShellExecuteA", owner};
    c.text = file ? file : "";
    c.arg[0] = reinterpret_cast<UINT_PTR>(owner);
    c.arg[1] = reinterpret_cast<UINT_PTR>(verb);
    c.arg[2] = reinterpret_cast<UINT_PTR>(file);
    c.arg[3] = reinterpret_cast<UINT_PTR>(params);
    c.arg[4] = reinterpret_cast<UINT_PTR>(dir);
    c.arg[5] = static_cast<UINT_PTR>(show);
    Log(c);
    // ShellExecute reports success with a value above 32, so the driver sees a successful launch
    // although nothing is started.
    return reinterpret_cast<HINSTANCE>(42);
}

HINSTANCE WINAPI FakeShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir,
                                   INT show) {
    Call c{"ShellExecuteW", owner};
    if (file) {
        char utf8[1024] = {};
        // The size passed is one less than the buffer, so the last byte keeps its initial zero.
        WideCharToMultiByte(CP_UTF8, 0, file, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
        c.text = utf8;
    }
    c.arg[0] = reinterpret_cast<UINT_PTR>(owner);
    c.arg[1] = reinterpret_cast<UINT_PTR>(verb);
    c.arg[2] = reinterpret_cast<UINT_PTR>(file);
    c.arg[3] = reinterpret_cast<UINT_PTR>(params);
    c.arg[4] = reinterpret_cast<UINT_PTR>(dir);
    c.arg[5] = static_cast<UINT_PTR>(show);
    Log(c);
    return reinterpret_cast<HINSTANCE>(42);
}

void WINAPI FakeGetSystemTimeAsFileTime(LPFILETIME ft) {
    Log(Call{"GetSystemTimeAsFileTime"});
    LONGLONG seconds = g_world->now;
    // Queued readings are used up first, one per call: readings 10, 12 with now at 20 give 10, 12,
    // 20, 20.
    if (!g_world->readings.empty()) {
        seconds = g_world->readings.front();
        g_world->readings.pop_front();
    }
    *ft = FileTimeOf(seconds);
}

LPVOID WINAPI FakeHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    Call c{"HeapAlloc"};
    c.arg[2] = size;
    Log(c);
    // This reaches the real heap, because only the driver's import table is patched, not this
    // program's.
    return g_world->heapFails ? nullptr : HeapAlloc(heap, flags, size);
}

BOOL WINAPI FakeHeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
    Call c{"HeapFree"};
    c.arg[2] = reinterpret_cast<UINT_PTR>(mem);
    Log(c);
    return HeapFree(heap, flags, mem);
}

// The fake is held as an untyped pointer, so the compiler cannot check it against the import; its
// parameters and WINAPI must be matched by hand.
struct Stand {
    const char* dll;
    const char* fn;
    void* fake;
};

const Stand kStandIns[] = {
    {"user32.dll", "FindWindowA", reinterpret_cast<void*>(&FakeFindWindowA)},
    {"user32.dll", "SendMessageA", reinterpret_cast<void*>(&FakeSendMessageA)},
    {"user32.dll", "SendMessageW", reinterpret_cast<void*>(&FakeSendMessageW)},
    {"user32.dll", "PostMessageA", reinterpret_cast<void*>(&FakePostMessageA)},
    {"user32.dll", "GetWindowTextA", reinterpret_cast<void*>(&FakeGetWindowTextA)},
    {"user32.dll", "GetWindowTextW", reinterpret_cast<void*>(&FakeGetWindowTextW)},
    {"user32.dll", "GetForegroundWindow", reinterpret_cast<void*>(&FakeGetForegroundWindow)},
    {"user32.dll", "GetWindowThreadProcessId", reinterpret_cast<void*>(&FakeGetWindowThreadProcessId)},
    {"user32.dll", "AttachThreadInput", reinterpret_cast<void*>(&FakeAttachThreadInput)},
    {"user32.dll", "SetForegroundWindow", reinterpret_cast<void*>(&FakeSetForegroundWindow)},
    {"kernel32.dll", "GetCurrentThreadId", reinterpret_cast<void*>(&FakeGetCurrentThreadId)},
    {"kernel32.dll", "GetSystemTimeAsFileTime", reinterpret_cast<void*>(&FakeGetSystemTimeAsFileTime)},
    {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&FakeHeapAlloc)},
    {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(&FakeHeapFree)},
    {"shell32.dll", "ShellExecuteA", reinterpret_cast<void*>(&FakeShellExecuteA)},
    {"shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&FakeShellExecuteW)},
};

std::string Describe(const Sent& s) {
    char line[160];
    const char* to = s.to == kPlayerWnd ? "player" : s.to == kTitleWnd ? "title" : s.to ? "other" : "null";
    // wp is printed as signed, so a volume of -1 reads as -1 and not as a huge number.
    snprintf(line, sizeof line, "%s %s msg=%u wp=%lld lp=%lld",
             s.posted ? "post"
             : s.wide ? "sendW"
                      : "send",
             to, s.msg, static_cast<long long>(static_cast<LONG_PTR>(s.wp)), static_cast<long long>(s.lp));
    return line;
}

}  // namespace

FILETIME FileTimeOf(LONGLONG seconds) {
    // FILETIME counts 100 ns steps from 1601, and the constant shifts that to 1970. Second 1 gives
    // 116444736010000000; negative seconds wrap in the unsigned sum to the right earlier time.
    ULONGLONG ticks = static_cast<ULONGLONG>(seconds) * 10000000ULL + 116444736000000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

void World::Answer(UINT msg, LRESULT value) {
    // Copied by value: a lambda that called reply itself would recurse without end. Each Answer
    // wraps the one before, so the latest match wins and other messages fall through.
    auto previous = reply;
    reply = [=](UINT m, WPARAM w, LPARAM l) { return m == msg ? value : previous(m, w, l); };
}

// Matches only when both parameters agree too. A later Answer for the message alone hides this
// one, so set the general answer first.
void World::Answer(UINT msg, WPARAM wp, LPARAM lp, LRESULT value) {
    auto previous = reply;
    reply = [=](UINT m, WPARAM w, LPARAM l) {
        return m == msg && w == wp && l == lp ? value : previous(m, w, l);
    };
}

std::vector<std::string> World::Calls() const {
    std::vector<std::string> names;
    for (const Call& c : log) names.push_back(c.fn);
    return names;
}

int World::Count(const char* fn) const {
    int n = 0;
    for (const Call& c : log) n += c.fn == fn;
    return n;
}

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name;
         ++desc) {
        if (_stricmp(reinterpret_cast<char*>(base + desc->Name), dll) != 0) continue;
        // Two parallel arrays: the first keeps the names, while the loader has overwritten the
        // second with function addresses. The name is matched in one and the same index patched in
        // the other.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal holds a number here, not the offset of a name, and must not be
            // followed.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(byName->Name), function) != 0) continue;
            slot_ = reinterpret_cast<void**>(&slots->u1.Function);
            DWORD old;
            // The import table may be mapped read-only, so the page is opened for the write and
            // its former protection put back.
            VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
            original_ = *slot_;
            *slot_ = replacement;
            VirtualProtect(slot_, sizeof(void*), old, &old);
            return;
        }
    }
}

// The slot lies inside the module, so this must run while the module is still loaded.
ImportPatch::~ImportPatch() {
    if (!slot_) return;
    DWORD old;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
    *slot_ = original_;
    VirtualProtect(slot_, sizeof(void*), old, &old);
}

Recorder::Recorder(const char* driver) : driver_(driver) {
    g_world = &world;
    // With no module loaded, ImportPatch would read headers from address zero.
    if (!driver_.module()) return;
    for (const Stand& s : kStandIns) {
        auto patch = std::make_unique<ImportPatch>(driver_.module(), s.dll, s.fn, s.fake);
        // A driver need not import every function in the table; rows without a match are dropped.
        if (patch->patched()) patches_.push_back(std::move(patch));
    }
}

Recorder::~Recorder() {
    // Cleared explicitly, so the slots are restored before driver_ is destroyed and its DLL freed.
    patches_.clear();
    g_world = nullptr;
}

void ExpectMessages(World& world, const std::vector<Sent>& expected, const char* context) {
    std::vector<Sent> actual;
    for (const Call& c : world.log) {
        if (c.fn == "SendMessageA" || c.fn == "SendMessageW" || c.fn == "PostMessageA")
            actual.push_back(Sent{c.hwnd, c.msg, c.wp, c.lp, c.fn == "PostMessageA", c.fn == "SendMessageW"});
    }
    // Done even when the comparison fails, so one mismatch does not spill into the next check.
    // Calls that are not messages vanish as well, so inspect Calls or Count beforehand.
    world.Clear();
    // Runs to the longer length, so a missing or extra message counts as a difference: three sent
    // against two expected reports message 2, counted from 0.
    size_t n = actual.size() > expected.size() ? actual.size() : expected.size();
    for (size_t i = 0; i < n; ++i) {
        bool same = i < actual.size() && i < expected.size() && actual[i].to == expected[i].to &&
                    actual[i].msg == expected[i].msg && actual[i].wp == expected[i].wp &&
                    actual[i].lp == expected[i].lp && actual[i].posted == expected[i].posted &&
                    actual[i].wide == expected[i].wide;
        if (same) continue;
        std::string report;
        report += "expected:\n";
        for (const Sent& s : expected) report += "  " + Describe(s) + "\n";
        report += "actual:\n";
        for (const Sent& s : actual) report += "  " + Describe(s) + "\n";
        ADD_FAILURE() << context << ": message " << i << " differs\n" << report;
        return;
    }
}
