#include "pe_exports.h"

#include <algorithm>
#include <cstring>

namespace pe {

namespace {

// The PE format's own offsets and values.
constexpr uint16_t kDosMagic = 0x5A4D;  // "MZ"
constexpr uint64_t kDosNewHeader = 0x3C;
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint64_t kFileHeaderSize = 20;
constexpr uint64_t kSizeOfOptionalHeader = 16;  // in the file header
constexpr uint16_t kMagic32 = 0x10B;
constexpr uint16_t kMagic64 = 0x20B;
constexpr uint64_t kSizeOfImage = 56;  // in the optional header, either width
// NumberOfRvaAndSizes, then the data directories, in the optional header of each width.
constexpr uint64_t kDirectoryCount32 = 92;
constexpr uint64_t kDirectoryCount64 = 108;
constexpr uint64_t kExportEntrySize = 8;
// IMAGE_EXPORT_DIRECTORY.
constexpr uint64_t kExportDirectorySize = 40;
constexpr uint64_t kOrdinalBase = 16;
constexpr uint64_t kNumberOfFunctions = 20;
constexpr uint64_t kNumberOfNames = 24;
constexpr uint64_t kAddressOfFunctions = 28;
constexpr uint64_t kAddressOfNames = 32;
constexpr uint64_t kAddressOfNameOrdinals = 36;

class Reader {
  public:
    explicit Reader(const Image& image) : base_(image.base), spans_(image.readable) {
        // Sorted, clipped to the mapping and merged, so that a range is readable exactly when one
        // span holds it whole.
        std::sort(spans_.begin(), spans_.end(),
                  [](const Span& a, const Span& b) { return a.begin < b.begin; });
        std::vector<Span> merged;
        for (Span s : spans_) {
            s.end = std::min(s.end, image.size);
            if (s.begin >= s.end) continue;
            if (!merged.empty() && s.begin <= merged.back().end)
                merged.back().end = std::max(merged.back().end, s.end);
            else merged.push_back(s);
        }
        spans_ = merged;
        limit_ = image.size;
    }

    // The image's own size, once the headers have said it: nothing beyond it is the image's.
    void Limit(uint64_t size) {
        limit_ = std::min(limit_, size);
        lastZero_.clear();
    }
    uint64_t limit() const { return limit_; }

    // [at, at + bytes) lies in the image and may be read; an empty range anywhere is no read.
    bool Readable(uint64_t at, uint64_t bytes) const {
        if (bytes == 0) return true;
        if (at >= limit_ || bytes > limit_ - at) return false;
        const Span* s = SpanOf(at);
        return s && bytes <= std::min(s->end, limit_) - at;
    }

    // The bytes at an offset, unaligned as the file may place them; Readable first.
    template <typename T>
    T Get(uint64_t at) const {
        T value;
        std::memcpy(&value, base_ + at, sizeof value);
        return value;
    }
    template <typename T>
    bool Load(uint64_t at, T& value) const {
        if (!Readable(at, sizeof value)) return false;
        value = Get<T>(at);
        return true;
    }

    // The length of the terminated string at an offset, or false when it runs past what may be read.
    bool String(uint64_t at, uint64_t& length) const {
        if (!Readable(at, 1)) return false;
        const uint64_t end = std::min(SpanOf(at)->end, limit_);
        const void* zero = std::memchr(base_ + at, 0, static_cast<size_t>(end - at));
        if (!zero) return false;
        length = static_cast<uint64_t>(static_cast<const unsigned char*>(zero) - (base_ + at));
        return true;
    }

    // Whether a terminated string starts at an offset, as String answers, but each span is scanned
    // once at most however many strings are asked about: a string is terminated exactly when it
    // starts at or before its span's last zero. Many slots may share one long forwarder, and reading
    // each to its end would take their product in time.
    bool Terminated(uint64_t at) {
        if (!Readable(at, 1)) return false;
        const Span* s = SpanOf(at);
        const size_t i = static_cast<size_t>(s - spans_.data());
        if (lastZero_.empty()) lastZero_.assign(spans_.size(), kUnscanned);
        if (lastZero_[i] == kUnscanned) {
            lastZero_[i] = kNoZero;
            for (uint64_t end = std::min(s->end, limit_); end > s->begin; --end) {
                if (base_[end - 1] == 0) {
                    lastZero_[i] = end - 1;
                    break;
                }
            }
        }
        return lastZero_[i] != kNoZero && at <= lastZero_[i];
    }

  private:
    static constexpr uint64_t kUnscanned = UINT64_MAX;
    static constexpr uint64_t kNoZero = UINT64_MAX - 1;

    const Span* SpanOf(uint64_t at) const {
        auto after = std::upper_bound(spans_.begin(), spans_.end(), at,
                                      [](uint64_t value, const Span& s) { return value < s.begin; });
        if (after == spans_.begin()) return nullptr;
        const Span& s = *(after - 1);
        return at < s.end ? &s : nullptr;
    }

    const unsigned char* base_;
    std::vector<Span> spans_;
    uint64_t limit_ = 0;
    std::vector<uint64_t> lastZero_;  // per span, once Terminated has scanned it
};

std::string Hex(uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value);
    return "0x" + text;
}

bool Damaged(std::string& error, const std::string& what) {
    error = "has a damaged export table: " + what;
    return false;
}

}  // namespace

bool ReadExports(const Image& image, std::map<std::string, Export>& exports, std::string& error) {
    exports.clear();
    Reader r(image);
    uint16_t dosMagic = 0;
    uint32_t newHeader = 0, signature = 0;
    if (!r.Load(0, dosMagic) || dosMagic != kDosMagic || !r.Load(kDosNewHeader, newHeader) ||
        !r.Load(newHeader, signature) || signature != kPeSignature) {
        error = "has no PE header where the loader looks for it";
        return false;
    }
    const uint64_t fileHeader = uint64_t{newHeader} + 4;
    const uint64_t optional = fileHeader + kFileHeaderSize;
    uint16_t optionalSize = 0, magic = 0;
    uint32_t sizeOfImage = 0, directories = 0;
    if (!r.Load(fileHeader + kSizeOfOptionalHeader, optionalSize) || !r.Load(optional, magic) ||
        (magic != kMagic32 && magic != kMagic64) || !r.Load(optional + kSizeOfImage, sizeOfImage)) {
        error = "has no optional header that the loader reads";
        return false;
    }
    r.Limit(sizeOfImage);
    const uint64_t count = optional + (magic == kMagic64 ? kDirectoryCount64 : kDirectoryCount32);
    const uint64_t entry = count + 4;
    if (!r.Load(count, directories))
        return Damaged(error, "the header that counts the directories is cut off");
    // No export directory is a DLL without exports, which the caller names as such.
    if (directories == 0 || entry + kExportEntrySize > optional + optionalSize) return true;
    uint32_t directory = 0, directorySize = 0;
    if (!r.Load(entry, directory) || !r.Load(entry + 4, directorySize))
        return Damaged(error, "the export directory's entry is cut off");
    if (directory == 0) return true;
    if (!r.Readable(directory, kExportDirectorySize))
        return Damaged(error, "the directory at " + Hex(directory) + " lies outside the image");

    const uint32_t base = r.Get<uint32_t>(directory + kOrdinalBase);
    const uint64_t functionCount = r.Get<uint32_t>(directory + kNumberOfFunctions);
    const uint64_t nameCount = r.Get<uint32_t>(directory + kNumberOfNames);
    const uint64_t functions = r.Get<uint32_t>(directory + kAddressOfFunctions);
    const uint64_t names = r.Get<uint32_t>(directory + kAddressOfNames);
    const uint64_t ordinals = r.Get<uint32_t>(directory + kAddressOfNameOrdinals);
    // The counts are 32 bits and the products are taken in 64, so no count wraps a range short.
    if (!r.Readable(functions, functionCount * 4))
        return Damaged(error, "its " + std::to_string(functionCount) + " functions at " + Hex(functions) +
                                  " lie outside the image");
    if (!r.Readable(names, nameCount * 4))
        return Damaged(
            error, "its " + std::to_string(nameCount) + " names at " + Hex(names) + " lie outside the image");
    if (!r.Readable(ordinals, nameCount * 2))
        return Damaged(error, "the ordinals of its " + std::to_string(nameCount) + " names at " +
                                  Hex(ordinals) + " lie outside the image");

    // A function RVA inside the directory is a forwarder: the loader reads it as a string.
    auto forwarder = [&](uint64_t rva) { return rva >= directory && rva - directory < directorySize; };
    for (uint64_t i = 0; i < functionCount; ++i) {
        const uint32_t rva = r.Get<uint32_t>(functions + i * 4);
        if (rva == 0) continue;
        if (rva >= r.limit())
            return Damaged(error,
                           "function " + std::to_string(i) + " at " + Hex(rva) + " lies outside the image");
        if (forwarder(rva) && !r.Terminated(rva))
            return Damaged(error, "the forwarder of function " + std::to_string(i) + " runs past the image");
    }
    // The names are read to their terminators. A table whose names share their text could make that
    // quadratic; the text read is held to what the image could hold twice over.
    uint64_t text = 0;
    for (uint64_t i = 0; i < nameCount; ++i) {
        const uint32_t rva = r.Get<uint32_t>(names + i * 4);
        const uint16_t index = r.Get<uint16_t>(ordinals + i * 2);
        uint64_t length = 0;
        if (!r.String(rva, length))
            return Damaged(error, "name " + std::to_string(i) + " at " + Hex(rva) + " runs past the image");
        text += length + 1;
        if (text > 2 * r.limit()) return Damaged(error, "its names hold more text than the image");
        if (index >= functionCount)
            return Damaged(error, "name " + std::to_string(i) + " points past its " +
                                      std::to_string(functionCount) + " functions");
        const uint32_t function = r.Get<uint32_t>(functions + uint64_t{index} * 4);
        const std::string name(reinterpret_cast<const char*>(image.base + rva), static_cast<size_t>(length));
        exports.emplace(name, Export{uint64_t{base} + index, function, function != 0 && forwarder(function)});
    }
    return true;
}

}  // namespace pe
