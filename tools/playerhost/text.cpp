#include "text.h"

#include <windows.h>

namespace playerhost {

namespace {

std::wstring Decode(UINT codePage, const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
    return wide;
}

HANDLE HandleOf(std::FILE* stream) {
    return GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

bool IsConsole(HANDLE h) {
    DWORD mode;
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode);
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
    return Decode(CP_UTF8, utf8);
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string Utf8FromAnsi(const std::string& ansi) {
    return Utf8(Decode(CP_ACP, ansi));
}

bool AnsiFromUtf8(const std::string& utf8, std::string& ansi) {
    const std::wstring wide = Wide(utf8);
    ansi.clear();
    if (wide.empty()) return true;
    const int size = static_cast<int>(wide.size());
    BOOL lost = FALSE;
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) return false;
    ansi.resize(n);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), n, nullptr, nullptr);
    return true;
}

void Write(std::FILE* stream, const std::string& utf8) {
    HANDLE h = HandleOf(stream);
    if (IsConsole(h)) {
        std::fflush(stream);
        std::wstring wide = Wide(utf8);
        DWORD written;
        // WriteConsoleW takes at most a few thousand units at once on older systems.
        // A piece never ends between the two halves of a surrogate pair.
        for (size_t at = 0, n; at < wide.size(); at += n) {
            n = wide.size() - at < 8192 ? wide.size() - at : 8192;
            if (at + n < wide.size() && IS_HIGH_SURROGATE(wide[at + n - 1])) --n;
            WriteConsoleW(h, wide.data() + at, static_cast<DWORD>(n), &written, nullptr);
        }
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

int ConsoleWidth(std::FILE* stream) {
    HANDLE h = HandleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!IsConsole(h) || !GetConsoleScreenBufferInfo(h, &info)) return 0;
    return info.dwSize.X > 1 ? info.dwSize.X : 80;
}

}  // namespace playerhost
