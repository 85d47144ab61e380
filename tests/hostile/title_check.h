// The checks of one title read that every hostile answer must pass, for the recorded and the
// in-process suites alike.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"

namespace hostile {

// The length of the string in the first capacity units, -1 when none of them ends it.
template <typename Unit>
int Length(const Unit* s, int capacity) {
    for (int i = 0; i < capacity; ++i)
        if (!s[i]) return i;
    return -1;
}

// One read: terminated within the capacity, the result its length, nothing past the capacity, no
// full buffer ending on a pair's high half. Keeps the title and returns its length, -1 when
// unterminated.
template <typename Unit>
int CheckedRead(int(PLAYER_CALL* title)(PlayerContext*, Unit*, int), int capacity,
                std::basic_string<Unit>& kept, const std::string& what) {
    constexpr int kSpare = 8;
    std::vector<Unit> buffer(static_cast<size_t>(capacity + kSpare), static_cast<Unit>('#'));
    int result = title(nullptr, buffer.data(), capacity);
    int n = Length(buffer.data(), capacity);
    EXPECT_GE(n, 0) << what << ": not terminated within the capacity";
    if (n < 0) return -1;
    EXPECT_EQ(result, n) << what << ": the result is the title's length";
    for (int i = capacity; i < capacity + kSpare; ++i)
        EXPECT_EQ(buffer[static_cast<size_t>(i)], static_cast<Unit>('#'))
            << what << ": wrote past the capacity";
    if constexpr (sizeof(Unit) == 2) {
        EXPECT_FALSE(n > 0 && n == capacity - 1 && buffer[static_cast<size_t>(n) - 1] >= 0xD800 &&
                     buffer[static_cast<size_t>(n) - 1] <= 0xDBFF)
            << what << ": a full buffer ends on half a pair";
    }
    kept.assign(buffer.data(), static_cast<size_t>(n));
    return n;
}

}  // namespace hostile
