// Fuzzes playerhost's export-directory reader natively under AddressSanitizer and UBSan. Each input is
// read twice: as the mapped image itself, every byte readable; and as a file mapped the way the loader
// maps it (the headers and each section at its RVA, the rest zero), with the pages that no readable
// section covers poisoned, so that a read there is reported as one past a buffer is.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pe_exports.h"

namespace {

constexpr uint64_t kPage = 4096;
constexpr uint64_t kMaxImage = 16u << 20;  // larger images are mapped by no seed worth the time
constexpr uint32_t kSectionReadable = 0x40000000;

void Check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "property failed: %s\n", what);
        abort();
    }
}

uint64_t Up(uint64_t n) {
    return (n + kPage - 1) / kPage * kPage;
}

// A little-endian field of the file, or 0 past its end.
uint64_t Field(const uint8_t* data, size_t size, uint64_t at, unsigned bytes) {
    if (at >= size || bytes > size - at) return 0;
    uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint64_t{data[at + i]} << (8 * i);
    return value;
}

void Read(const pe::Image& image) {
    std::map<std::string, pe::Export> exports;
    std::string error;
    if (!pe::ReadExports(image, exports, error)) {
        Check(error.rfind("has ", 0) == 0, "a refusal says why");
        return;
    }
    for (const auto& [name, e] : exports) {
        Check(e.rva < image.size, "every function lies inside the image");
        Check(name.find('\0') == std::string::npos, "a name ends at its terminator");
    }
}

// The file mapped as the loader maps an image: false when its headers do not say how.
bool Map(const uint8_t* data, size_t size, std::vector<unsigned char>& image,
         std::vector<pe::Span>& readable) {
    const uint64_t pe = Field(data, size, 0x3C, 4);
    const uint64_t optional = pe + 24;
    const uint64_t sizeOfImage = Field(data, size, optional + 56, 4);
    const uint64_t sizeOfHeaders = Field(data, size, optional + 60, 4);
    const uint64_t sections = Field(data, size, pe + 6, 2);
    const uint64_t table = optional + Field(data, size, pe + 20, 2);
    if (Field(data, size, pe, 4) != 0x4550 || sizeOfImage == 0 || sizeOfImage > kMaxImage) return false;
    image.assign(sizeOfImage, 0);
    std::memcpy(image.data(), data, std::min({sizeOfHeaders, uint64_t{size}, sizeOfImage}));
    readable.push_back({0, std::min(Up(sizeOfHeaders), sizeOfImage)});
    for (uint64_t i = 0; i < std::min<uint64_t>(sections, 96); ++i) {
        const uint64_t at = table + i * 40;
        const uint64_t virtualSize = Field(data, size, at + 8, 4), va = Field(data, size, at + 12, 4);
        const uint64_t rawSize = Field(data, size, at + 16, 4), raw = Field(data, size, at + 20, 4);
        if (va >= sizeOfImage) continue;
        if (raw < size)
            std::memcpy(image.data() + va, data + raw, std::min({rawSize, size - raw, sizeOfImage - va}));
        if (Field(data, size, at + 36, 4) & kSectionReadable)
            readable.push_back({va, std::min(va + Up(std::max(virtualSize, rawSize)), sizeOfImage)});
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as the image itself, in a buffer of exactly their size.
    std::vector<unsigned char> bytes(data, data + size);
    Read({bytes.data(), size, {{0, size}}});

    std::vector<unsigned char> image;
    std::vector<pe::Span> readable;
    if (!Map(data, size, image, readable)) return 0;
    ASAN_POISON_MEMORY_REGION(image.data(), image.size());
    for (const pe::Span& s : readable) ASAN_UNPOISON_MEMORY_REGION(image.data() + s.begin, s.end - s.begin);
    Read({image.data(), image.size(), readable});
    ASAN_UNPOISON_MEMORY_REGION(image.data(), image.size());
    return 0;
}

#ifdef SEEDED_LOOP
// Without libFuzzer: each file named, then random bytes of each overwritten, a seeded number of times.
int main(int argc, char** argv) {
    if (argc < 4) return 2;
    srand(static_cast<unsigned>(atoi(argv[1])));
    const long runs = atol(argv[2]);
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 3; i < argc; ++i) {
        FILE* f = fopen(argv[i], "rb");
        if (!f) continue;
        std::vector<uint8_t> d;
        for (int c; (c = fgetc(f)) != EOF;) d.push_back(static_cast<uint8_t>(c));
        fclose(f);
        LLVMFuzzerTestOneInput(d.data(), d.size());
        if (!d.empty()) seeds.push_back(d);
    }
    for (long r = 0; r < runs && !seeds.empty(); ++r) {
        std::vector<uint8_t> d = seeds[rand() % seeds.size()];
        for (int n = 1 + rand() % 8; n > 0; --n) d[rand() % d.size()] = static_cast<uint8_t>(rand());
        LLVMFuzzerTestOneInput(d.data(), d.size());
    }
    printf("export reader: %zu files and %ld changed copies passed\n", seeds.size(), runs);
    return 0;
}
#endif
