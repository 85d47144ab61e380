/*
 * Turns one Status into the text a command prints, as a fixed line, a JSON object or a filled-in
 * template. Output picks among them by its kind, so callers hand over a Status and need not know
 * the form. A template is parsed once into pieces, literal text or a field number, and can then be
 * rendered for any number of Status values. kFields ties a placeholder's name to its number, and
 * Value turns the number into text. An empty optional comes out as n/a in lines and templates but
 * as null in JSON.
 */
#include "format.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace playerhost {

namespace {

constexpr char kUnknown[] = "n/a";

// A plain bool matches this overload exactly, so the optional one below can pass it *b without
// calling itself.
const char* YesNo(bool b) {
    return b ? "yes" : "no";
}
// What the driver cannot tell shows as n/a, never as a value it did not give.
std::string YesNo(std::optional<bool> b) {
    return b ? YesNo(*b) : kUnknown;
}
std::string OnOff(std::optional<bool> b) {
    return !b ? kUnknown : *b ? "on" : "off";
}

std::string Number(std::optional<int> n) {
    return n ? std::to_string(*n) : kUnknown;
}

// Unknown and negative differ: no value gives n/a, -1 gives -:--, and 225 gives 3:45.
std::string Time(std::optional<int> seconds) {
    return seconds ? Clock(*seconds) : kUnknown;
}

// Numbered from 0, which leaves -1 free to mark literal text in a template's pieces.
enum Field {
    kDriver,
    kPlayer,
    kExe,
    kRunning,
    kTitle,
    kPosition,
    kLength,
    kPositionS,
    kLengthS,
    kPaused,
    kVolume,
    kRepeat,
    kShuffle
};

struct FieldInfo {
    const char* name;
    Field field;
    bool identity;  // known to list, which reads no more than the driver's identity
};

constexpr FieldInfo kFields[] = {
    {"driver", kDriver, true},    {"player", kPlayer, true},         {"exe", kExe, true},
    {"running", kRunning, true},  {"title", kTitle, false},          {"position", kPosition, false},
    {"length", kLength, false},   {"position_s", kPositionS, false}, {"length_s", kLengthS, false},
    {"paused", kPaused, false},   {"volume", kVolume, false},        {"repeat", kRepeat, false},
    {"shuffle", kShuffle, false},
};

std::string Value(const Status& s, int field) {
    switch (field) {
    case kDriver: return s.driver;
    case kPlayer: return s.player;
    case kExe: return s.exe;
    case kRunning: return YesNo(s.running);
    case kTitle: return s.title.value_or(kUnknown);
    case kPosition: return Time(s.position);
    case kLength: return Time(s.length);
    case kPositionS: return Number(s.position);
    case kLengthS: return Number(s.length);
    case kPaused: return YesNo(s.paused);
    case kVolume: return Number(s.volume);
    case kRepeat: return OnOff(s.repeat);
    case kShuffle: return OnOff(s.shuffle);
    }
    return {};
}

// Key order as written, not sorted: the shape is the same for every driver and every command.
using Json = nlohmann::ordered_json;

// Plain ASCII, everything else as \u escapes (a character beyond the BMP as its surrogate pair), so
// that it reads the same whatever code page the console has.
std::string Dump(const Json& j) {
    // The -1 keeps the object on one line; with replace, invalid UTF-8 in a title becomes U+FFFD
    // where the default handler would throw.
    return j.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// The key stays in the object with null, so a reader can rely on it being there.
template <typename T>
Json OrNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json IdentityJson(const Status& s) {
    return Json{{"driver", s.driver}, {"player", s.player}, {"exe", s.exe}, {"running", s.running}};
}

}  // namespace

std::string Clock(int seconds) {
    if (seconds < 0) return "-:--";
    char text[24];
    // The largest int gives 35791394:07, 12 bytes with its terminator, so the buffer cannot cut a
    // time short.
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

std::string StatusLine(const Status& s) {
    // A title in quotes, so that an unknown one (n/a, bare) differs from a title that reads "n/a".
    const std::string title = s.title ? "\"" + *s.title + "\"" : kUnknown;
    return s.player + ": running " + YesNo(s.running) + ", title " + title + ", " + Time(s.position) + "/" +
           Time(s.length) + ", paused " + YesNo(s.paused) + ", volume " + Number(s.volume) + ", repeat " +
           OnOff(s.repeat) + ", shuffle " + OnOff(s.shuffle);
}

std::string ListLine(const Status& s) {
    // A driver of no one executable (the media session's) hands out an empty name: left out.
    return s.driver + ".dll: " + s.player + (s.exe.empty() ? "" : ", " + s.exe) + ", running " +
           YesNo(s.running);
}

// Times stay raw seconds here: a position of -1 is written as -1, not as -:--.
std::string StatusJson(const Status& s) {
    Json j = IdentityJson(s);
    j["title"] = OrNull(s.title);
    j["position"] = OrNull(s.position);
    j["length"] = OrNull(s.length);
    j["paused"] = OrNull(s.paused);
    j["volume"] = OrNull(s.volume);
    j["repeat"] = OrNull(s.repeat);
    j["shuffle"] = OrNull(s.shuffle);
    return Dump(j);
}

std::string ListJson(const Status& s) {
    return Dump(IdentityJson(s));
}

// Scans left to right, gathering text in literal until a placeholder or the end flushes it.
// "{driver}: {{x}}" becomes two pieces, the driver field and the literal ": {x}". After a false
// return pieces_ may hold the part before the error, so it must not be rendered.
bool Template::Parse(const std::string& text, Fields fields, std::string& error) {
    pieces_.clear();
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) pieces_.push_back({literal, -1});
        literal.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                literal += '}';
                ++i;
                continue;
            }
            // The column counts bytes from 1: "a}" reports column 2, and a non-ASCII character
            // counts once per byte.
            error = "--format: a lone } at column " + std::to_string(i + 1) + " (write }} for a brace)";
            return false;
        }
        if (c != '{') {
            literal += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            literal += '{';
            ++i;
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string::npos) {
            error = "--format: unclosed brace: " + text.substr(i);
            return false;
        }
        const std::string name = text.substr(i + 1, close - i - 1);
        const FieldInfo* found = nullptr;
        for (const FieldInfo& f : kFields)
            if (name == f.name) found = &f;
        if (!found) {
            error = "--format: unknown placeholder {" + name + "}";
            return false;
        }
        if (fields == Fields::Identity && !found->identity) {
            error = "--format: list knows {driver}, {player}, {exe} and {running}, not {" + name + "}";
            return false;
        }
        // The text gathered so far goes in first, or it would appear after the placeholder it
        // precedes.
        flush();
        pieces_.push_back({{}, found->field});
        // The loop's ++i then steps past the closing brace, which would otherwise be reported as a
        // lone one.
        i = close;
    }
    flush();
    return true;
}

std::string Template::Render(const Status& s) const {
    std::string out;
    // Values are appended as they are, so braces inside a title are not read as placeholders.
    for (const Piece& p : pieces_) out += p.field < 0 ? p.text : Value(s, p.field);
    return out;
}

// The parameter type is qualified because inside Output the name Status means this method.
std::string Output::Status(const playerhost::Status& s) const {
    switch (kind) {
    case Kind::Json: return StatusJson(s);
    case Kind::Template: return tmpl.Render(s);
    default: return StatusLine(s);
    }
}

std::string Output::Listing(const playerhost::Status& s) const {
    switch (kind) {
    case Kind::Json: return ListJson(s);
    case Kind::Template: return tmpl.Render(s);
    default: return ListLine(s);
    }
}

}  // namespace playerhost
