// Text at the host's edges. Inside, every string is UTF-8; the platform is spoken to in UTF-16 (the W
// calls), the A exports in the ANSI code page. What is printed goes to a console through the console's
// own Unicode output, so a title shows right whatever its code page, and as UTF-8 to a pipe or a file.
#pragma once

#include <cstdio>
#include <string>

namespace playerhost {

std::wstring Wide(const std::string& utf8);
// The command line's words, UTF-16 as given, in UTF-8 extended to lone surrogates (each as the three
// bytes of its code point), so that the parser keeps them and the driver gets the very same units.
std::string Wtf8(const std::wstring& wide);
std::wstring WideFromWtf8(const std::string& wtf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8FromAnsi(const std::string& ansi);
// The ANSI form of a UTF-16 string; false when a character has no place in the code page.
bool AnsiFromWide(const std::wstring& wide, std::string& ansi);

// Writes the text to stdout or stderr, whichever stream is; flushed at once. A lone surrogate from the
// command line goes out as U+FFFD.
void Write(std::FILE* stream, const std::string& utf8);
// The console's width when the stream is a console, else 0.
int ConsoleWidth(std::FILE* stream);

}  // namespace playerhost
