// Loading and binding a driver: where a DLL is looked for, how its headers and exports are read
// before any of its code runs, how its twenty exports are bound (by name, or by ordinal) with the
// Unicode pair where it has one, and the one context of a run, released before the DLL is unloaded.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "host_api.h"

namespace playerhost {

// How a driver answers GetPlayerOptions (read once, from the first answer while the player runs):
// the value stored through the pointer; the repeat value as the result, shuffle unreadable; or none.
enum class OptionForm { Pointer, Result, None };

// A bare name ("kestrel", "kestrel.dll") means the driver beside playerhost.exe, never one that the
// DLL search order would find elsewhere; anything with a directory is used as given, made absolute.
// The argument in the command line's form (Wtf8).
std::wstring DriverPath(const std::string& arg);

// The file name without its directory and ".dll": what list and {driver} show.
std::string DriverName(const std::wstring& path);

// A note for a path typed the Unix way (/home/...), which names nothing on Windows; else "".
std::string UnixHint(const std::string& given);

// The folder of playerhost.exe, with its trailing backslash.
std::wstring ExeDir();

// Every DLL beside playerhost.exe, in list's order (file names, case folded), as full paths.
std::vector<std::wstring> DriversBeside();

// Reads the file's headers and export directory, mapped as an image (not loaded) so that none of its
// code runs: false with the reason when it is no DLL for this host or lacks the twenty exports (at
// their ordinals, byOrdinal).
bool Inspect(const std::wstring& path, bool byOrdinal, std::string& error);

// One driver, loaded and bound, and one context from its InitPlayer.
class Driver {
  public:
    Driver() = default;
    ~Driver() { Close(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Inspects, loads and binds the DLL and makes the context; false with the reason in error.
    bool Open(const std::wstring& path, bool byOrdinal, std::string& error);
    // DestroyPlayer, then FreeLibrary: the context lives in the driver's heap.
    void Close();

    // The twenty, and the Unicode pair where the driver has it (null members for a driver of twenty
    // exports, whose A forms are used instead).
    const player_host::Api& api() const { return api_; }
    PlayerContext* ctx() const { return ctx_; }
    const std::wstring& path() const { return path_; }
    const std::string& name() const { return name_; }
    // The option form once it has been read while the player ran.
    std::optional<OptionForm> form;

  private:
    HMODULE module_ = nullptr;
    player_host::Api api_{};
    PlayerContext* ctx_ = nullptr;
    std::wstring path_;
    std::string name_;
};

}  // namespace playerhost
