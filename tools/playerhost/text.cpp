/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and prints it. The plain conversions
 * call the Win32 functions twice, once to measure and once to fill, and give an empty string when
 * the measuring fails. The Wtf8 pair works by hand, because the Win32 UTF-8 conversion would not
 * carry a lone surrogate through. Write joins both ways: it decodes to UTF-16 first, then hands
 * that to a console or encodes it again as strict UTF-8.
 */
#include "text.h"

#include <windows.h>

namespace playerhost {

namespace {

// The size is passed explicitly, so no terminator is counted and an embedded zero survives. Empty
// text returns early because the API treats a length of 0 as an error.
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

// The NUL device is a character device too, so the file type alone is not enough; GetConsoleMode
// succeeds only on a real console.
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

std::string Wtf8(const std::wstring& wide) {
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        unsigned long c = static_cast<unsigned short>(wide[i]);
        // A pair becomes one code point and ++i consumes its second half: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600. An unpaired half keeps its own value.
        if (IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned short>(wide[++i]) - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Lone surrogates land here too: D800 becomes ED A0 80, which WideFromWtf8 turns back
            // into D800.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring WideFromWtf8(const std::string& wtf8) {
    std::wstring out;
    const auto* s = reinterpret_cast<const unsigned char*>(wtf8.data());
    const size_t n = wtf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        const int extra = b < 0x80             ? 0
                          : (b & 0xE0) == 0xC0 ? 1
                          : (b & 0xF0) == 0xE0 ? 2
                          : (b & 0xF8) == 0xF0 ? 3
                                               : -1;
        unsigned long c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        // The length test comes before any continuation byte is read, so a sequence cut off at the
        // end is refused without reading past it.
        bool ok = extra >= 0 && i + extra < n;
        for (int k = 1; ok && k <= extra; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // The shortest form only, and nothing beyond U+10FFFF.
        static const unsigned long kLeast[] = {0, 0x80, 0x800, 0x10000};
        // The leading ok keeps extra = -1 from indexing the table. C0 80 decodes to 0, below the
        // 0x80 that two bytes must reach, and is refused.
        ok = ok && c >= kLeast[extra] && c <= 0x10FFFF;
        if (!ok) {
            out += static_cast<wchar_t>(0xFFFD);
            // Only one byte is skipped, so a good character after a broken lead byte is kept: E2
            // 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += extra + 1;
    }
    return out;
}

bool AnsiFromWide(const std::wstring& wide, std::string& ansi) {
    ansi.clear();
    if (wide.empty()) return true;
    const int size = static_cast<int>(wide.size());
    BOOL lost = FALSE;
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lost);
    // Best fit is switched off, so a character without an exact place sets lost instead of turning
    // into a lookalike. The output stays empty on failure.
    if (n <= 0 || lost) return false;
    ansi.resize(n);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), n, nullptr, nullptr);
    return true;
}

void Write(std::FILE* stream, const std::string& utf8) {
    HANDLE h = HandleOf(stream);
    if (IsConsole(h)) {
        // The console write bypasses stdio, so text still buffered in the stream has to go out
        // first to keep the order.
        std::fflush(stream);
        std::wstring wide = WideFromWtf8(utf8);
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
    // Valid UTF-8 only: a lone surrogate (from the command line) becomes U+FFFD.
    const std::string valid = Utf8(WideFromWtf8(utf8));
    std::fwrite(valid.data(), 1, valid.size(), stream);
    std::fflush(stream);
}

int ConsoleWidth(std::FILE* stream) {
    HANDLE h = HandleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!IsConsole(h) || !GetConsoleScreenBufferInfo(h, &info)) return 0;
    // This is the width of the screen buffer; a width of 1 or less is replaced by 80.
    return info.dwSize.X > 1 ? info.dwSize.X : 80;
}

}  // namespace playerhost
