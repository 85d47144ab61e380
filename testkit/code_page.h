// The A form of a title in the program's ANSI code page, and where its characters end, for the tests
// of the A title's cut in a double-byte code page. The ends come from the system's own conversion,
// one character at a time (a surrogate pair as one), not from a reading of lead bytes.
//
// A suite's cases run once more in Japanese (code page 932) through add_double_byte_run
// (tests/CMakeLists.txt), which gives them the locale that selects it and PLAYER_TEST_CODE_PAGE;
// InTheRegisteredCodePage checks that the program really runs in it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace codepage {

struct AnsiTitle {
    std::string bytes;         // the whole title in the ANSI code page
    std::vector<size_t> ends;  // the byte after each character, ascending

    // The A title at this capacity: the longest run of whole characters within capacity - 1 bytes.
    std::string CutAt(int capacity) const {
        size_t kept = 0;
        for (size_t end : ends)
            if (end + 1 <= static_cast<size_t>(capacity)) kept = end;
        return bytes.substr(0, kept);
    }
    // True when `length` bytes end between two characters (or at the start).
    bool EndsWhole(size_t length) const {
        if (length == 0) return true;
        for (size_t end : ends)
            if (end == length) return true;
        return false;
    }
};

inline AnsiTitle AnsiOf(const std::wstring& text) {
    AnsiTitle title;
    for (size_t i = 0; i < text.size();) {
        size_t units = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() ? 2 : 1;
        char bytes[16];
        int n = WideCharToMultiByte(CP_ACP, 0, text.data() + i, static_cast<int>(units), bytes, sizeof bytes,
                                    nullptr, nullptr);
        title.bytes.append(bytes, static_cast<size_t>(n > 0 ? n : 0));
        title.ends.push_back(title.bytes.size());
        i += units;
    }
    return title;
}

// The registration's code page when it names one: the locale must have given it to the program.
inline ::testing::AssertionResult InTheRegisteredCodePage() {
    const char* wanted = getenv("PLAYER_TEST_CODE_PAGE");
    if (!wanted || GetACP() == static_cast<UINT>(atoi(wanted))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "registered for code page " << wanted << ", running in "
                                         << GetACP() << ": the locale did not select it";
}

}  // namespace codepage
