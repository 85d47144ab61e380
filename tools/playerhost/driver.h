// Loading and binding a driver: where a DLL is looked for, how its twenty exports are bound (by
// name, or by ordinal), and the one context of a run, released before the DLL is unloaded.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host_api.h"

namespace playerhost {

// A bare name ("kestrel", "kestrel.dll") means the driver beside playerhost.exe, never one that the
// DLL search order would find in the system directory; anything with a directory is used as given.
std::string DriverPath(const std::string& arg);

// The file name without its directory and ".dll": what list and {driver} show.
std::string DriverName(const std::string& path);

// Every DLL beside playerhost.exe, in list's order (file names, case folded), as full paths.
std::vector<std::string> DriversBeside();

// One driver, loaded and bound, and one context from its InitPlayer.
class Driver {
  public:
    Driver() = default;
    ~Driver() { Close(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // False with the reason in error: no file, not loadable, not a driver, or no context.
    bool Open(const std::string& path, bool byOrdinal, std::string& error);
    // DestroyPlayer, then FreeLibrary: the context lives in the driver's heap.
    void Close();

    const player_host::Api& api() const { return api_; }
    PlayerContext* ctx() const { return ctx_; }
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }

  private:
    HMODULE module_ = nullptr;
    player_host::Api api_{};
    PlayerContext* ctx_ = nullptr;
    std::string path_, name_;
};

}  // namespace playerhost
