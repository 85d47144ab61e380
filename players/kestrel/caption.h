// Winamp shows "<title> - Winamp" in its caption (with extras such as " [Paused]" after the marker).
// Cutting the title out of it is plain text work, kept free of Win32 so that it also builds natively
// for the sanitizer and fuzz runs. The same cut serves the ANSI caption (char) and the wide one.
#pragma once

namespace kestrel {

constexpr char kMarker[]    = "- Winamp";
constexpr int kMarkerLength = sizeof(kMarker) - 1;

// Only the letters a to z: no other character is folded, in either form.
template <typename Unit>
inline Unit FoldCase(Unit c) {
    return (c >= 'a' && c <= 'z') ? static_cast<Unit>(c - 'a' + 'A') : c;
}

// The length of the title at the start of caption[0..length): everything before the rightmost
// marker, without the spaces that precede it. 0 when there is no marker.
template <typename Unit>
inline int TitleLength(const Unit* caption, int length) {
    for (int at = length - kMarkerLength; at >= 0; --at) {
        int i = 0;
        while (i < kMarkerLength && FoldCase(caption[at + i]) == FoldCase(static_cast<Unit>(kMarker[i]))) ++i;
        if (i < kMarkerLength) continue;
        // Only spaces are dropped: a tab before the marker stays part of the title.
        while (at > 0 && caption[at - 1] == ' ') --at;
        return at;
    }
    return 0;
}

// Copies at most capacity - 1 characters of the title and fills the rest of the buffer with zeros,
// so that it always ends in a terminator. Writes nothing for a capacity below 1. Returns the number
// of characters copied.
template <typename Unit>
inline int CopyTitle(Unit* out, int capacity, const Unit* title, int length) {
    int copied = 0;
    for (; copied < length && copied < capacity - 1; ++copied) out[copied] = title[copied];
    for (int i = copied; i < capacity; ++i) out[i] = 0;
    return copied;
}

}  // namespace kestrel
