// Formatting: the fixed status and list lines, the --format template, and the JSON objects.
#pragma once

#include <string>
#include <vector>

#include "status.h"

namespace playerhost {

// m:ss, minutes unbounded; a negative time (a stopped Winamp answers -1) shows as -:--.
std::string Clock(int seconds);

std::string StatusLine(const Status& s);
std::string ListLine(const Status& s);
std::string StatusJson(const Status& s);
std::string ListJson(const Status& s);

// A --format template: text with {placeholders}, {{ and }} for braces.
class Template {
  public:
    // Which placeholders a command can fill: list reads only the driver's identity.
    enum class Fields { Status, Identity };
    // False with the reason in error for an unknown (or here unavailable) placeholder, an unclosed
    // brace or a lone closing one.
    bool Parse(const std::string& text, Fields fields, std::string& error);
    std::string Render(const Status& s) const;

  private:
    struct Piece {
        std::string text;  // literal text, when field is -1
        int field;
    };
    std::vector<Piece> pieces_;
};

// How a command prints what it read: the fixed line, JSON, or a template.
struct Output {
    enum class Kind { Line, Json, Template } kind = Kind::Line;
    Template tmpl;

    std::string Status(const playerhost::Status& s) const;
    std::string Listing(const playerhost::Status& s) const;
};

}  // namespace playerhost
