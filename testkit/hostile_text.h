// What a window answers to a text read (WM_GETTEXT; GetWindowText too, for a window of the
// reader's own process, since it sends WM_GETTEXT and passes the answer on): the units it writes
// into the reader's buffer and the length it claims. Honest is the window manager's own copy; the
// others are the answers of a hostile window, which the drivers must survive.
#pragma once

#include <climits>
#include <cstddef>
#include <string>

namespace hostile {

enum class TextAnswer {
    Honest,         // at most capacity - 1 units and a terminator; claims what it wrote
    NoTerminator,   // fills every unit of the buffer and claims the capacity
    ClaimAbove,     // writes honestly, claims 100000 units more than the buffer holds
    ClaimIntMax,    // writes honestly, claims INT_MAX
    ClaimNegative,  // fills the buffer without a terminator, claims -1
    ClaimBelow,     // writes capacity - 1 units, the last a pair's high half, terminated; claims 5
};

inline constexpr TextAnswer kHostileTextAnswers[] = {TextAnswer::NoTerminator, TextAnswer::ClaimAbove,
                                                     TextAnswer::ClaimIntMax, TextAnswer::ClaimNegative,
                                                     TextAnswer::ClaimBelow};

inline const char* TextAnswerName(TextAnswer answer) {
    switch (answer) {
    case TextAnswer::Honest: return "honest";
    case TextAnswer::NoTerminator: return "no terminator";
    case TextAnswer::ClaimAbove: return "a claim above the capacity";
    case TextAnswer::ClaimIntMax: return "a claim of INT_MAX";
    case TextAnswer::ClaimNegative: return "a negative claim";
    case TextAnswer::ClaimBelow: return "a claim below what was written";
    }
    return "?";
}

// Writes `text` into buffer[0..capacity) as `answer` does and returns the claimed length. A text
// that is too short to fill the buffer is repeated where the answer fills it.
template <typename Unit>
long long WriteText(TextAnswer answer, const std::basic_string<Unit>& text, Unit* buffer, size_t capacity) {
    if (capacity == 0) return 0;
    auto unitAt = [&](size_t i) { return text.empty() ? Unit('x') : text[i % text.size()]; };
    switch (answer) {
    case TextAnswer::NoTerminator:
    case TextAnswer::ClaimNegative:
        for (size_t i = 0; i < capacity; ++i) buffer[i] = unitAt(i) ? unitAt(i) : Unit('x');
        return answer == TextAnswer::NoTerminator ? static_cast<long long>(capacity) : -1;
    case TextAnswer::ClaimBelow:
        for (size_t i = 0; i + 1 < capacity; ++i) buffer[i] = unitAt(i) ? unitAt(i) : Unit('x');
        // In UTF-16 the last unit is the high half of a pair whose low half did not fit.
        if (capacity >= 2 && sizeof(Unit) == 2) buffer[capacity - 2] = static_cast<Unit>(0xD83C);
        buffer[capacity - 1] = 0;
        return 5;
    default: break;
    }
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    for (size_t i = 0; i < n; ++i) buffer[i] = text[i];
    buffer[n] = 0;
    if (answer == TextAnswer::ClaimAbove) return static_cast<long long>(capacity) + 100000;
    if (answer == TextAnswer::ClaimIntMax) return INT_MAX;
    return static_cast<long long>(n);
}

}  // namespace hostile
