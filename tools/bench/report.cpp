/*
 * Builds the benchmark's Markdown report as one string from the run's settings and collected
 * results; it measures nothing and writes no file itself. Sections come in a fixed order, from the
 * driver tables through the media session, loading and sizes to the skipped drivers and the
 * closing notes. A section with nothing to show is left out, except the main table, which leaves a
 * one-line statement in its place. Figures that miss their target are set in bold, and the counts
 * under the tables use the same test as the bold marks.
 */
#include "report.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// Hand-written Markdown that closes the report unchanged. Nothing ties it to the tables, so a
// change in which exports are timed, or how, has to be made here as well. The adjacent literals
// join into one string, so each bullet carries its own newline.
constexpr const char* kNotTimed =
    "- Not held to bare calls: `InitPlayer` and `DestroyPlayer` (no window call; timed alone under "
    "\"Loading a driver\").\n"
    "- Not timed in any driver: `GetPlayerName`, `GetEXE` (no window call); `StartPlayer`, `StartPlayerW` and `ClosePlayer` (they launch and close the player itself).\n"
    "- No window call, so nothing to compare: `GetVolume` of kestrel (always -1), `GetPlayerOptions` "
    "and `SetPlayerOptions` of nerine (always 0), `ClosePlayer` of the companion drivers.\n"
    "- `GetSongTitleW` is timed on the same playlist as `GetSongTitle`, into a buffer of the same "
    "capacity in UTF-16 units; its bare side reads the text in Unicode where the A form reads it in "
    "ANSI, and sends the rest as the A form does.\n"
    "- Options are timed for repeat (id 1); shuffle takes the same path with another message.\n"
    "- State-changing exports are timed against the simulator, which tolerates them: `SetVolume` sets "
    "the volume it has, `SetPlayerOptions(repeat, 0)` sets the value it has where the player takes one "
    "and flips a flag a frozen player never reads where it does not, `PlayPause` toggles between "
    "playing and paused (the same two messages each time), `NextTrack`/`PrevTrack` move round the "
    "playlist, and `Stop` comes last, as a stopped player cuts the state-gated queries short.\n"
    "- `Eject` posts (except nerine's, which only brings the window to the front): the post is timed as "
    "it returns, and between blocks, outside the timing, the bench waits until the simulator has "
    "counted every eject sent, so that each block starts with the player's queue drained.\n";

// The format must hold exactly one conversion, and that for a double, such as %.3f. The buffer
// takes 63 characters and the closing zero; snprintf cuts off anything longer.
std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Largest driver / bare ratio that still counts as within target, the bound included. The report
// prints it with two decimals, so 1.025 would be judged exactly but shown rounded.
constexpr double kTarget = 1.02;
// A read of the media session's snapshot against the same read of kestrel, a window message away.
constexpr double kSessionTarget = 0.5;

// Under Wine, ntdll exports wine_get_version; Windows' own does not. Looking it up at run time
// lets the same program start on both, where a static import would fail to resolve on Windows.
std::string WineVersion() {
    using Version = const char*(CDECL*)();
    // GetModuleHandleA adds no reference to the module, so there is nothing to free afterwards.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    FARPROC p = ntdll ? GetProcAddress(ntdll, "wine_get_version") : nullptr;
    return p ? reinterpret_cast<Version>(reinterpret_cast<void*>(p))() : "not Wine";
}

}  // namespace

std::string Us(double us) {
    return Format(us < 10 ? "%.2f" : us < 1000 ? "%.1f" : "%.0f", us);
}

std::string Report(const Settings& s, const Results& r) {
    std::string out;
    out += "## Benchmark: driver exports against bare window calls\n\n";
    out += "Wine " + WineVersion() + ", 32-bit drivers, simplayer `--frozen` (playing at " +
           std::to_string(kPosition) + " s) in its own process";
    if (!s.machine.empty()) out += "; " + s.machine;
    // Two spaces before the newline make a hard line break in Markdown, so the run's description
    // starts on its own line.
    out += ".  \n";
    // The quick flag changes only this wording. The block count and block length that follow are
    // read from the settings, so they show what was really used.
    out += std::string(s.quick ? "Quick run (a smoke run: its ratios stray by several per cent; the "
                                 "README's figures come from the full run)"
                               : "Full run") +
           ": " + std::to_string(s.blocks) + " blocks per side and export, each about " +
           Format("%.0f", s.blockMs) +
           " ms, driver and bare blocks alternating; a side's time per call is the median of its "
           "block times. Ratio = driver / bare, target at most " +
           Format("%.2f", kTarget) +
           ". Pair IQR: the quartiles of the ratios of each driver block to the bare block after it.\n\n";

    int within = 0;
    double worst = 0;
    if (!r.figures.empty()) {
        out += "| Driver | Export | Bare calls | Driver µs | Bare µs | Ratio | Pair IQR | Calls/block |\n";
        out += "|---|---|---|--:|--:|--:|--:|--:|\n";
        for (const Figure& f : r.figures) {
            // The unrounded ratio is judged, so a row can look on target and still be bold: 1.0204
            // prints as **1.020** because it is above 1.02.
            bool ok = f.ratio <= kTarget;
            within += ok;
            worst = std::max(worst, f.ratio);
            // The ratio divides the median driver time by the median bare time, while the pair
            // quartiles come from the ratios of neighbouring blocks. They are different
            // statistics, so the ratio need not lie between the two quartiles.
            out += std::string("| ") + f.c->target->name + " | `" + f.c->exp->name + "` | " + f.c->calls +
                   " | " + Us(f.driverUs) + " | " + Us(f.bareUs) + " | " + (ok ? "" : "**") +
                   Format("%.3f", f.ratio) + (ok ? "" : "**") + " | " + Format("%.3f", f.pairLow) + "–" +
                   Format("%.3f", f.pairHigh) + " | " + std::to_string(f.calls) + " |" +
                   (f.note.empty() ? "" : " " + f.note) + "\n";
        }
        out +=
            "\n" + std::to_string(within) + " of " + std::to_string(r.figures.size()) + " exports within " +
            Format("%.2f", kTarget) + "; highest ratio " + Format("%.3f", worst) +
            ". Bare calls: Find = `FindWindowA`, Send = `SendMessageA`, Post = `PostMessageA`, "
            "GetText = `GetWindowTextA`, GetTextW = `GetWindowTextW`, SendW = `SendMessageW` (`WM_GETTEXT`), "
            "front = the foreground switch (`FindWindowA`, "
            "`GetForegroundWindow`, `GetCurrentThreadId`, `GetWindowThreadProcessId`, "
            "`AttachThreadInput` twice, `SetForegroundWindow`).\n\n";
    } else {
        out += "No export was timed.\n\n";
    }

    if (!r.controls.empty()) {
        out += "### The method's own scatter\n\n";
        out +=
            "The bare calls of `isPaused` (Find, Send) timed against themselves, in the same way; the "
            "true ratio is 1, so the distance from 1 shows how far a ratio above can stray by chance.\n\n";
        out += "| Player of | Ratio | Pair IQR |\n|---|--:|--:|\n";
        for (const Control& a : r.controls)
            out += std::string("| ") + a.driver + " | " + Format("%.3f", a.ratio) + " | " +
                   Format("%.3f", a.pairLow) + "–" + Format("%.3f", a.pairHigh) + " |\n";
        out += "\n";
    }

    if (!r.session.empty()) {
        out += "### The media session\n\n";
        out +=
            "Each export of a media-session driver against the stand-in of the service "
            "(tools/sessionstand) and simplayer's session player (`--player tern --frozen`), timed "
            "alone: its calls are COM calls into the service and its wait for the answer, with no bare "
            "window calls to hold them to, so these are figures to watch from run to run, not ratios. "
            "Under Wine the stand-in and the player are this project's, not Windows' service.\n\n";
        out += "| Driver | Export | µs per call | IQR | Blocks |\n|---|---|--:|--:|--:|\n";
        for (const SessionFigure& f : r.session)
            out += "| " + f.driver + " | `" + f.exp + "` | " + Us(f.us) + " | " + Us(f.low) + "–" +
                   Us(f.high) + " | " + std::to_string(f.blocks) + " |\n";
        out += "\n";
    }

    // The media session's reads beside kestrel's, the same export of the same run: a read of the
    // live view against one of a window driver's message round trips to another process.
    std::string beside;
    // Rows are gathered before any heading is written, because only the matching below tells
    // whether there is something to compare.
    int under = 0, compared = 0;
    // These names are matched by text against both the session figures and kestrel's cases. A
    // spelling changed in one place, even the "(repeat)" suffix, makes that row vanish without an
    // error.
    static const char* const kReads[] = {
        "isPlayerOpened", "isPaused",      "GetPlaybackPos",          "GetTrackLen",
        "GetSongTitle",   "GetSongTitleW", "GetPlayerOptions(repeat)"};
    for (const SessionFigure& f : r.session) {
        bool read = false;
        for (const char* name : kReads) read = read || std::string(name) == f.exp;
        if (!read) continue;
        for (const Figure& k : r.figures) {
            // If kestrel was not timed in this run, nothing matches here, compared stays 0 and the
            // whole section is left out.
            if (std::string(k.c->target->name) != "kestrel" || std::string(k.c->exp->name) != f.exp) continue;
            // Both times are per call in microseconds. A session read of 0.4 against 10 for
            // kestrel gives 0.040 and passes; 6 against 10 gives 0.600, over the goal of 0.5, and
            // is set in bold.
            double ratio = f.us / k.driverUs;
            bool ok = ratio <= kSessionTarget;
            under += ok;
            ++compared;
            beside += "| `" + std::string(f.exp) + "` | " + f.driver + " " + Us(f.us) + " | " +
                      Us(k.driverUs) + " | " + (ok ? "" : "**") + Format("%.3f", ratio) + (ok ? "" : "**") +
                      " |\n";
        }
    }
    if (compared) {
        out += "### The media session's reads beside kestrel's\n\n";
        out +=
            "Each read of the media-session driver, from its snapshot, beside the same export of `kestrel` "
            "(the Winamp-style window driver, a message to simplayer's window in another process), both "
            "from the tables above. Goal: at most " +
            Format("%.2f", kSessionTarget) + " of kestrel's time.\n\n";
        out += "| Export | Media session µs | kestrel µs | Ratio |\n|---|--:|--:|--:|\n" + beside;
        out += "\n" + std::to_string(under) + " of " + std::to_string(compared) + " reads within " +
               Format("%.2f", kSessionTarget) + ".\n\n";
    }

    // A media-session driver is timed for loading before its player is started, so it can have a
    // row here and also be listed among the drivers not measured.
    if (!r.loads.empty()) {
        out += "### Loading a driver\n\n";
        out +=
            "| Driver | `LoadLibraryA` + 20 × `GetProcAddress` by name, µs | `FreeLibrary`, µs | "
            "`InitPlayer` + `DestroyPlayer`, µs | Cycles |\n";
        out += "|---|--:|--:|--:|--:|\n";
        for (const LoadFigure& l : r.loads)
            out += "| " + l.driver + " | " + Us(l.loadBindUs) + " | " + Us(l.freeUs) + " | " +
                   Us(l.contextUs) + " | " + std::to_string(l.cycles) + " |\n";
        out +=
            "\nMedians over load, bind and free cycles, the DLL held by nothing else; then over as many cycles "
            "of `InitPlayer` and `DestroyPlayer` of the process's only context, the DLL loaded once (for the "
            "media-session driver, its worker started and ended each time; with a context already alive, "
            "in the media session's table above).\n\n";
    }

    if (!r.sizes.empty()) {
        out += "### Sizes\n\n";
        out +=
            "Each 32-bit DLL as it ships, against its target: 8 KiB for a window driver (7 KiB on x64), 20 KiB "
            "for the media-session driver (its live view: the worker, its COM calls, the change events' "
            "delegates and the command slots).\n\n";
        out += "| Driver | Bytes | Target |\n|---|--:|--:|\n";
        for (const SizeFigure& z : r.sizes) {
            // The target itself is allowed: with a target of 8192, a DLL of 8192 bytes passes and
            // one of 8193 is set in bold.
            const bool ok = z.bytes <= z.target;
            out += "| " + z.driver + " | " + (ok ? "" : "**") + std::to_string(z.bytes) + (ok ? "" : "**") +
                   " | " + std::to_string(z.target) + " |\n";
        }
        out += "\n";
    }

    if (!r.skipped.empty()) {
        out += "### Drivers not measured\n\n";
        // Each entry is already a complete list line with its leading dash, as TimeSessionDrivers
        // builds it; only the newline is added here.
        for (const std::string& line : r.skipped) out += line + "\n";
        out += "\n";
    }
    out += "### What is timed, and how\n\n";
    out += kNotTimed;
    return out;
}

}  // namespace bench
