#include "commands.h"

#include <windows.h>

#include "exit_codes.h"
#include "interrupt.h"
#include "status.h"
#include "text.h"

namespace playerhost {

namespace {

constexpr DWORD kWatchInterval = 1000;  // ms
constexpr DWORD kPoll = 100;            // ms, while start or close waits for the window

void Print(const std::string& line) {
    Write(stdout, line + "\n");
}

// The status line; whether the player ran while it was read.
bool PrintStatus(Driver& d, const Invocation& inv) {
    const Status s = ReadStatus(d);
    Print(inv.output.Status(s));
    return s.running;
}

// Polls until the player runs (or no longer does) or the wait is over; an interrupt ends it early.
bool WaitFor(const Driver& d, bool running, int seconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (;;) {
        if ((d.api().isPlayerOpened(d.ctx()) != 0) == running) return true;
        if (GetTickCount64() >= end || WaitForSingleObject(InterruptEvent(), kPoll) == WAIT_OBJECT_0)
            return false;
    }
}

// Cut to the console's width in whole characters, never between the halves of a surrogate pair.
std::wstring Fit(std::wstring line, size_t width) {
    if (line.size() <= width) return line;
    line.resize(width && IS_HIGH_SURROGATE(line[width - 1]) ? width - 1 : width);
    return line;
}

int Watch(Driver& d, const Invocation& inv) {
    const int width = inv.output.kind == Output::Kind::Json ? 0 : ConsoleWidth(stdout);
    size_t shown = 0;
    std::string last;
    int printed = 0;
    for (;;) {
        const std::string line = inv.output.Status(ReadStatus(d));
        if (!inv.follow || !printed || line != last) {
            last = line;
            if (width) {
                // Redrawn in place: a line that wrapped could not be returned to, so it is cut to the
                // width, and blanks cover what is left of a longer previous line.
                std::wstring text = Fit(Wide(line), static_cast<size_t>(width - 1));
                const size_t length = text.size();
                if (length < shown) text.append(shown - length, L' ');
                shown = length;
                std::string out(1, '\r');
                out += Utf8(text);
                Write(stdout, out);
            } else {
                Print(line);
            }
            if (++printed == inv.count) break;
        }
        if (WaitForSingleObject(InterruptEvent(), kWatchInterval) == WAIT_OBJECT_0) break;
    }
    if (width) Write(stdout, "\n");
    return kDone;
}

const char* OptionName(int option) {
    return option == kOptionRepeat ? "repeat" : "shuffle";
}

// repeat and shuffle: on and off only where the option can be read, since a driver of the
// value-as-result form flips the option whatever value it is given; toggle through either form.
int SetOption(Driver& d, const Invocation& inv, const Status& before, int option) {
    const std::string name = OptionName(option);
    const OptionForm form = ReadForm(d, before);
    const std::string& player = before.player;
    if (form == OptionForm::None)
        return Fail(player + "'s driver has no options: " + name + " can be neither read nor set", kCannot);
    const bool readable = Readable(form, option);
    const bool toggle = inv.state == Invocation::OnOff::Toggle;
    if (!readable && !toggle)
        return Fail(player + "'s driver cannot read " + name + ", so it cannot set it " +
                        (inv.state == Invocation::OnOff::On ? "on" : "off") + "; '" + name +
                        " toggle' flips it",
                    kCannot);
    const std::optional<bool> now = ReadOption(d, before, option);
    // A driver of the pointer form may not know the option now (it answers 0): on and off pass the
    // value on all the same, but there is nothing to flip.
    if (readable && toggle && !now)
        return Fail(player + " does not tell whether " + name + " is on, so it cannot be flipped", kCannot);
    const bool wanted = toggle ? !now.value_or(false) : inv.state == Invocation::OnOff::On;
    if (!readable) {
        // Flipped once, unseen: the driver cannot show what it became.
        d.api().SetPlayerOptions(d.ctx(), option, 1);
        PrintStatus(d, inv);
        return kDone;
    }
    if (now != wanted) d.api().SetPlayerOptions(d.ctx(), option, wanted ? 1 : 0);
    const Status after = ReadStatus(d);
    Print(inv.output.Status(after));
    const std::optional<bool>& is = option == kOptionRepeat ? after.repeat : after.shuffle;
    if (is == wanted) return kDone;
    return Fail(name + " is " + (is ? (*is ? "on" : "off") : "unknown") + ", not " + (wanted ? "on" : "off") +
                    ": " + player + " did not take it",
                kCannot);
}

int Close(Driver& d, const Invocation& inv, const std::string& player, const Limits& limits) {
    if (limits.closeLeavesOpen)
        return Fail(player + "'s driver cannot close the player (its ClosePlayer leaves it running); close " +
                        player + " itself",
                    kCannot);
    d.api().ClosePlayer(d.ctx());
    const bool closed = WaitFor(d, false, inv.wait);
    PrintStatus(d, inv);
    if (closed || Interrupted()) return kDone;
    return Fail(player + " still runs " + std::to_string(inv.wait) + " s after ClosePlayer", kCannot);
}

int Start(Driver& d, const Invocation& inv, const std::string& player) {
    // The path as the command line gave it, unit for unit, a lone surrogate included.
    const std::wstring path = WideFromWtf8(inv.path);
    if (d.api().StartPlayerW) {
        d.api().StartPlayerW(d.ctx(), path.c_str());
    } else {
        // A driver of twenty exports takes the path in the ANSI code page, which may not hold it.
        std::string ansi;
        if (!AnsiFromWide(path, ansi))
            return Fail(d.name() + " has no StartPlayerW, and " + inv.path +
                            " cannot be written in this system's ANSI code page",
                        kCannot);
        d.api().StartPlayer(d.ctx(), ansi.c_str());
    }
    // The shell returns before the player's window exists.
    const bool started = WaitFor(d, true, inv.wait);
    PrintStatus(d, inv);
    if (started || Interrupted()) return kDone;
    return Fail(player + " did not start within " + std::to_string(inv.wait) + " s" + UnixHint(inv.path),
                kNotRunning);
}

int Run(Driver& d, const Invocation& inv) {
    const player_host::Api& api = d.api();
    PlayerContext* ctx = d.ctx();
    // The status without the player is printed too, and says so in its exit code as well.
    if (inv.command == Command::Status) return PrintStatus(d, inv) ? kDone : kNotRunning;
    if (inv.command == Command::Watch) return Watch(d, inv);
    const Status identity = ReadIdentity(d);
    const std::string& player = identity.player;
    if (inv.command == Command::Start) return Start(d, inv, player);

    // A host steers only a running player; without the window a driver would send nothing anyway.
    if (!identity.running) return Fail(player + " is not running", kNotRunning);
    switch (inv.command) {
    case Command::PlayPause: api.PlayPause(ctx); break;
    case Command::Stop: api.Stop(ctx); break;
    case Command::Next: api.NextTrack(ctx); break;
    case Command::Prev: api.PrevTrack(ctx); break;
    case Command::Eject: api.Eject(ctx); break;
    case Command::Volume: api.SetVolume(ctx, inv.number); break;
    case Command::Repeat: return SetOption(d, inv, identity, kOptionRepeat);
    case Command::Shuffle: return SetOption(d, inv, identity, kOptionShuffle);
    case Command::Close: return Close(d, inv, player, LimitsOf(identity.player, identity.exe));
    default: break;
    }
    PrintStatus(d, inv);
    return kDone;
}

// list's line for a DLL it passes over, without the folder, which is the host's own.
std::string Skipped(const std::wstring& path, std::string why) {
    const std::string full = Utf8(path);
    const std::string file = Utf8(path.substr(path.find_last_of(L"\\/") + 1));
    if (why.rfind(full + " is ", 0) == 0) why = why.substr(full.size() + 4);
    else if (why.rfind(full + " ", 0) == 0) why = why.substr(full.size() + 1);
    return "skipped " + file + ": " + why;
}

// auto: the first driver beside playerhost.exe whose player runs; DLLs that are not drivers are
// passed over unloaded, as list passes them over.
int OpenRunning(Driver& d, const Invocation& inv) {
    const std::vector<std::wstring> paths = DriversBeside();
    if (paths.empty()) return Fail("auto: no driver beside playerhost.exe", kNoDriver);
    std::string checked;
    for (const std::wstring& path : paths) {
        std::string error;
        if (!d.Open(path, inv.byOrdinal, error)) continue;
        if (d.api().isPlayerOpened(d.ctx())) return kDone;
        checked += (checked.empty() ? "" : ", ") + d.name();
        d.Close();
    }
    if (checked.empty()) return Fail("auto: no player driver beside playerhost.exe", kNoDriver);
    return Fail("auto: no player is running (asked " + checked + ")", kNotRunning);
}

}  // namespace

int List(const Invocation& inv) {
    for (const std::wstring& path : DriversBeside()) {
        Driver d;
        std::string error;
        if (!d.Open(path, inv.byOrdinal, error)) {
            // Not fatal: one stray DLL in the folder must not hide the drivers beside it.
            Fail("list: " + Skipped(path, error), kDone);
            continue;
        }
        Print(inv.output.Listing(ReadIdentity(d)));
    }
    return kDone;
}

int RunOnDriver(const Invocation& inv) {
    if (!CatchInterrupts())
        return Fail("cannot catch Ctrl+C (error " + std::to_string(GetLastError()) + ")", kNoDriver);
    int code = kDone;
    {
        Driver d;
        std::string error;
        if (inv.driver == kAuto) code = OpenRunning(d, inv);
        else if (!d.Open(DriverPath(inv.driver), inv.byOrdinal, error))
            code = Fail(error + UnixHint(inv.driver), kNoDriver);
        if (code == kDone) code = Run(d, inv);
    }
    // The context is released and the driver unloaded.
    RunEnded();
    return Interrupted() ? kInterrupted : code;
}

}  // namespace playerhost
