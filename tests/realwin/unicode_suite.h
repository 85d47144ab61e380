// What every driver's Unicode pair does against its simulated player playing the Unicode playlist
// (simplayer --playlist unicode): the W title whole across processes, the A title as the window
// manager's own ANSI read of the same window, and StartPlayerW from a folder named outside the code
// page. unicode_suite.cpp holds the tests and instantiates them for the driver of the program it is
// built into (PLAYER_TEST_DRIVER), where the title is held as that driver's protocol holds it, so they
// run in that driver's test program and under its window class's lock.
#pragma once

#include <ostream>

#include "driver_table.h"
#include "sim_session.h"

// Where the player keeps the title's text, which is also where the test reads it itself.
enum class TitleHolder {
    CompanionWindow,    // the companion's own window text, set during RCM_UPDATETITLE
    WinampCaption,      // Winamp's caption, "<n>. <title> - Winamp"; no result defined
    NerineTitleWindow,  // the text of the window that NERINE_GETTITLEWINDOW names
};

// Where a protocol's player keeps the title.
constexpr TitleHolder HolderOf(Protocol protocol) {
    return protocol == Protocol::WinampWindow   ? TitleHolder::WinampCaption
           : protocol == Protocol::NerineWindow ? TitleHolder::NerineTitleWindow
                                                : TitleHolder::CompanionWindow;
}

struct UnicodePlayer {
    const char* driver;
    TitleHolder holder;
};

// Names the row in test output, which would otherwise show its bytes.
inline void PrintTo(const UnicodePlayer& row, std::ostream* out) {
    *out << row.driver;
}

class UnicodeRealWindow : public RealWindowTest, public ::testing::WithParamInterface<UnicodePlayer> {
  protected:
    UnicodeRealWindow() : RealWindowTest(GetParam().driver) {}
    void SetUp() override;

    TitleHolder holder() const { return GetParam().holder; }
    // The title the driver must give for a track (0-based) of the Unicode playlist.
    std::wstring Expected(int track) const;
    // The driver's A title, and the test's own ANSI read of the window that holds it.
    std::string TitleA() const;
    std::string AnsiRead() const;
};
