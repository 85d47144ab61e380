// Loads a shipped driver DLL from the dist directory the way a host does and binds its exports.
#pragma once

#include <windows.h>

#include <string>

#include "host_api.h"
#include "player.h"

// The full path of a file in the dist directory (the 32-bit or the 64-bit one, as this test is built).
std::string DistPath(const std::string& file);

// The directory of the running test program, with a trailing backslash.
std::string ExeDir();

class Driver : public player_host::Api {
  public:
    // Loads build/dist/<name>.dll and binds every export by name; ok() tells whether all went well.
    explicit Driver(const char* name);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool ok() const { return module_ && bound_; }
    HMODULE module() const { return module_; }
    const std::string& name() const { return name_; }
    // The export's address looked up by name, or by ordinal when byOrdinal is set.
    FARPROC Proc(const char* exportName) const;
    FARPROC Proc(int ordinal) const;

  private:
    std::string name_;
    HMODULE module_ = nullptr;
    bool bound_ = false;
};
