// Fuzzes the caption-to-title cut natively under AddressSanitizer and UBSan, in both of its forms (the
// ANSI caption and the wide one). Every input is a caption plus a capacity; the properties below must
// hold for all of them. The caption also comes as a hostile window of the host's own process leaves
// it in the working buffer (any bytes, NULs among them or none at all) with any claimed length, which
// the bound of players/common/title.h must make safe to cut. The ANSI form's cut keeps double-byte
// characters whole, here with code page 932's lead bytes (the drivers ask the system for them).
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "caption.h"
#include "title.h"

namespace {

// The cut as a plain reading of the rule, to compare with: the rightmost case-insensitive "- Winamp"
// that lies wholly in the caption, then the spaces before it dropped.
std::string Reference(const std::string& caption) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    std::string folded;
    for (char c : caption) folded += upper(c);
    size_t at = folded.rfind("- WINAMP");
    if (at == std::string::npos) return "";
    std::string title = caption.substr(0, at);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

// Code page 932's lead bytes, as IsDBCSLeadByte gives them there. A trail byte may be one of them.
bool IsLead932(char c) {
    auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The rule read plainly: the characters of the whole text, each from where the one before ended;
// a cut after `cut` bytes keeps those that end within it.
int WholeReference(const std::string& text, int cut) {
    int kept = 0;
    for (int at = 0; at < static_cast<int>(text.size());) {
        int next = at + (IsLead932(text[at]) ? 2 : 1);
        if (next > cut) break;
        kept = at = next;
    }
    return kept;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "property failed: %s\n", what);
        abort();
    }
}

constexpr int kWorkingBuffer = 2048;  // the driver's caption buffer, in units

// The claims a window may answer with, picked by one byte of the input.
long long Claim(uint8_t pick, int written) {
    switch (pick % 7) {
    case 0: return written;
    case 1: return INT_MAX;
    case 2: return -1;
    case 3: return INT_MIN;
    case 4: return 100000;
    case 5: return kWorkingBuffer;
    default: return pick / 7;  // below what was written, mostly
    }
}

// The working buffer exactly as large as the driver's, zeroed as the driver zeroes it, then the
// input's units as the window wrote them; the bound, then the cut within what it kept.
template <typename Unit>
void HostileCaption(const uint8_t* data, size_t size, bool wide) {
    auto* caption = static_cast<Unit*>(malloc(sizeof(Unit) * kWorkingBuffer));
    for (int i = 0; i < kWorkingBuffer; ++i) caption[i] = 0;
    int written = 0;
    for (size_t i = 0; i < size && written < kWorkingBuffer; ++written) {
        // In UTF-16 two bytes make a unit, so that surrogate halves come up.
        unsigned unit = data[i++];
        if (wide && i < size) unit |= static_cast<unsigned>(data[i++]) << 8;
        caption[written] = static_cast<Unit>(unit);
    }
    long long claim = Claim(size ? data[size - 1] : 0, written);
    int before = 0;
    while (before < kWorkingBuffer - 1 && caption[before]) ++before;
    std::basic_string<Unit> original(caption, kWorkingBuffer);
    int length = player::BoundedTitle(caption, claim, kWorkingBuffer);
    Check(length >= 0 && length <= kWorkingBuffer - 1, "the bound keeps at most the buffer less one");
    Check(caption[length] == 0, "the bound terminates");
    Check(length <= before, "never past the first terminator");
    Check(claim >= 0 || length == 0, "a negative claim keeps nothing");
    Check(claim < 0 || length <= claim, "never more than the claim");
    if (wide && length > 0 && length < before)
        Check(!(player::IsHighHalf(static_cast<unsigned>(original[length - 1])) &&
                player::IsLowHalf(static_cast<unsigned>(original[length]))),
              "a claim never splits a pair");
    if constexpr (sizeof(Unit) == 1) {
        Check(player::WholeCharacters(caption, length, IsLead932) ==
                  WholeReference(std::string(caption, static_cast<size_t>(length)), length),
              "the bound's double-byte characters whole or left out");
    }
    int title = kestrel::TitleLength(caption, length);
    Check(title >= 0 && title <= length, "the cut stays within what the bound kept");
    Check(original.compare(0, length, caption, length) == 0, "the bound keeps what was written");
    free(caption);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int capacity = data[0] % 64;  // small capacities are where the cut and the fill meet
    std::string caption(reinterpret_cast<const char*>(data + 1), size - 1);
    // Exactly the bytes GetWindowTextA hands over: no NUL inside, at most 2047 characters.
    caption = caption.substr(0, strnlen(caption.c_str(), 2047));

    int length = kestrel::TitleLength(caption.data(), static_cast<int>(caption.size()));
    Check(length >= 0 && length <= static_cast<int>(caption.size()), "title within the caption");
    std::string title = caption.substr(0, length);
    Check(title == Reference(caption), "matches the reference cut");
    Check(title.empty() || title.back() != ' ', "never ends in a space");

    // The output buffer exactly as large as the capacity, so that ASan sees any write beyond it.
    char* out = static_cast<char*>(malloc(capacity > 0 ? capacity : 1));
    out[0] = 'x';
    int copied = kestrel::CopyTitle(out, capacity, title.data(), length);
    if (capacity < 1) {
        Check(out[0] == 'x' && copied == 0, "nothing written below capacity 1");
    } else {
        Check(copied == (length < capacity - 1 ? length : capacity - 1), "copies what fits");
        Check(memcmp(out, title.data(), copied) == 0, "a prefix of the title");
        for (int i = copied; i < capacity; ++i) Check(out[i] == 0, "zero filled to the capacity");
        // The cut at the capacity: as before where no byte leads a character, else before a lead
        // byte whose trail byte did not fit.
        Check(player::WholeCharacters(out, copied, [](char) { return false; }) == copied,
              "single-byte: the cut as before");
        Check(player::WholeCharacters(out, copied, IsLead932) == WholeReference(title, copied),
              "double-byte characters whole or left out");
    }
    free(out);

    // The wide form: the same caption, each byte as its Latin-1 unit, cuts and copies the same.
    std::u16string wide;
    for (char c : caption) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    Check(kestrel::TitleLength(wide.data(), static_cast<int>(wide.size())) == length,
          "wide cut at the same place");
    auto* wideOut = static_cast<char16_t*>(malloc(sizeof(char16_t) * (capacity > 0 ? capacity : 1)));
    wideOut[0] = u'x';
    Check(kestrel::CopyTitle(wideOut, capacity, wide.data(), length) == copied, "wide copies as much");
    if (capacity < 1) Check(wideOut[0] == u'x', "nothing written below capacity 1, wide");
    for (int i = 0; i < capacity; ++i)
        Check(wideOut[i] == (i < copied ? wide[i] : 0), "wide prefix and fill");
    free(wideOut);

    HostileCaption<char>(data + 1, size - 1, false);
    HostileCaption<char16_t>(data + 1, size - 1, true);
    return 0;
}

#ifdef SEEDED_LOOP
// Without libFuzzer: each file named (the regression inputs), then a seeded random loop over
// captions built from marker pieces.
int main(int argc, char** argv) {
    unsigned seed = argc > 1 ? static_cast<unsigned>(atoi(argv[1])) : 1;
    long runs = argc > 2 ? atol(argv[2]) : 200000;
    for (int i = 3; i < argc; ++i) {
        FILE* f = fopen(argv[i], "rb");
        if (!f) return 2;
        std::string d;
        for (int c; (c = fgetc(f)) != EOF;) d += static_cast<char>(c);
        fclose(f);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(d.data()), d.size());
    }
    // The last three in code page 932: 日, 亜 (its trail byte a lead byte) and a lone lead byte.
    const char* pieces[] = {"- Winamp", "- WINAMP", " ",    "  ",      "\t",       "-",        "Winamp", "a",
                            "12. ",     "[Paused]", "\xE9", "- winam", "\x93\xFA", "\x88\x9F", "\x81"};
    srand(seed);
    for (long r = 0; r < runs; ++r) {
        std::string input(1, static_cast<char>(rand() % 64));
        int n = rand() % 12;
        for (int i = 0; i < n; ++i) input += pieces[rand() % (sizeof pieces / sizeof pieces[0])];
        if (rand() % 50 == 0) input += std::string(2100, 's') + "- Winamp";
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    printf("caption cut: %d files and %ld seeded cases passed\n", argc > 3 ? argc - 3 : 0, runs);
    return 0;
}
#endif
