// The export directory of a DLL as the loader maps it, read before the DLL is loaded. Plain code with
// no platform call, so that it is built natively as well and fuzzed: every offset and count comes from
// the file and is checked in 64 bits against what the mapping lets be read, and so is every array
// that the loader itself will read when the host asks it for an export.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pe {

// A stretch of the mapped image that may be read, as offsets from its base: [begin, end).
struct Span {
    uint64_t begin;
    uint64_t end;
};

// The image mapped from base: size bytes, of which the spans may be read (the system's mapping may
// leave pages of it inaccessible).
struct Image {
    const unsigned char* base;
    uint64_t size;
    std::vector<Span> readable;
};

struct Export {
    uint64_t ordinal;  // the export directory's base plus the name's index into the functions
    uint32_t rva;      // 0: the slot holds no function
    bool forwarded;    // the RVA is a string that names another DLL's export
};

// The named exports; false with the reason ("its export table ...") when the headers or the export
// directory do not hold together. An image without an export directory has no exports.
bool ReadExports(const Image& image, std::map<std::string, Export>& exports, std::string& error);

}  // namespace pe
