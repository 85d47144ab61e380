// The bound on a title that a window wrote into the host's buffer. A window answers WM_GETTEXT (or
// GetWindowText passes its answer on, for a window of the caller's own process) with a length that
// is only a claim: it may leave out the terminator, claim more than the buffer holds, a negative
// length, or less than it wrote. Plain text work, free of Win32, so that it also builds natively for
// the sanitizer and fuzz runs; where a rule needs the code page, the caller tells it.
#pragma once

namespace player {

inline bool IsHighHalf(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowHalf(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// buffer[0..capacity) as the window left it, capacity >= 1, `claim` the length it answered. The
// title is what was written before the first terminator within capacity - 1 units, and no more
// than the claim when that is less (nothing when it is negative). Returns the length kept; in
// UTF-16, a claim that cuts a pair in two drops its high half as well.
template <typename Unit, typename Claim>
inline int BoundedLength(const Unit* buffer, Claim claim, int capacity) {
    int written = 0;
    while (written < capacity - 1 && buffer[written]) ++written;
    int length = claim < 0 ? 0 : claim < written ? static_cast<int>(claim) : written;
    if constexpr (sizeof(Unit) == 2) {
        if (length > 0 && length < written && IsHighHalf(static_cast<unsigned>(buffer[length - 1])) &&
            IsLowHalf(static_cast<unsigned>(buffer[length])))
            --length;
    }
    return length;
}

// The same, and the buffer terminated there.
template <typename Unit, typename Claim>
inline int BoundedTitle(Unit* buffer, Claim claim, int capacity) {
    int length     = BoundedLength(buffer, claim, capacity);
    buffer[length] = 0;
    return length;
}

// The length of an ANSI title of `length` bytes that keeps every double-byte character whole: a
// cut that leaves a lead byte without its trail byte ends before the lead byte. `isLead` tells the
// code page's lead bytes. A trail byte may have a lead byte's value, so characters count from the start.
template <typename IsLead>
inline int WholeCharacters(const char* title, int length, IsLead isLead) {
    int at = 0;
    for (; at < length; ++at)
        if (isLead(title[at])) ++at;
    return at > length ? length - 1 : length;
}

}  // namespace player
