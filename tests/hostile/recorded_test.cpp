// Hostile answers through the recorded-call layer, over every shipped driver: text reads answered
// with a missing terminator or a claimed length that is above the buffer, INT_MAX, negative or
// below what was written, in both forms and at several capacities; and launch paths of MAX_PATH
// units and more, which never reach the shell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code_page.h"
#include "driver_table.h"
#include "recorder.h"
#include "rows.h"
#include "title_check.h"

namespace {

using hostile::TextAnswer;

class Hostile : public ::testing::TestWithParam<DriverInfo> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rec.driver().ok()) << "cannot load " << GetParam().name;
        rec.world.windowClass = GetParam().windowClass;
    }
    bool Winamp() const { return GetParam().protocol == Protocol::WinampWindow; }
    Driver& d() { return rec.driver(); }
    World& world() { return rec.world; }
    Recorder rec{GetParam().name};
};

// Where the driver reads its title: the companion's caption, Winamp's caption (which carries the
// marker after the title), the text of Nerine's title window.
template <typename Unit>
void Show(World& w, bool winamp, const std::basic_string<Unit>& text) {
    if constexpr (sizeof(Unit) == 1) {
        w.caption = winamp ? text + " - Winamp" : text;
        w.titleText = text;
    } else {
        w.captionW = winamp ? text + L" - Winamp" : text;
        w.titleTextW = text;
    }
    w.Answer(WM_USER + 3, 25, 0, reinterpret_cast<LRESULT>(kTitleWnd));
}

// One title read under one answer: the buffer is terminated within the capacity, the result is its
// length, nothing beyond the capacity is touched, no full buffer ends on a pair's high half, and
// every unit kept is one the window wrote. Returns the title's length.
template <typename Unit>
int CheckTitle(int(PLAYER_CALL* title)(PlayerContext*, Unit*, int), World& w, bool winamp,
               const std::basic_string<Unit>& text, TextAnswer answer, int capacity,
               const std::string& what) {
    std::basic_string<Unit> kept;
    int n = hostile::CheckedRead(title, capacity, kept, what);
    if (n < 0) return -1;
    // What the window wrote for this read: the host's capacity, or Winamp's 2048-unit caption.
    int read = winamp ? 2048 : capacity;
    std::vector<Unit> written(static_cast<size_t>(read), 0);
    std::basic_string<Unit> source = text;
    if constexpr (sizeof(Unit) == 1) {
        if (winamp) source = w.caption;
    } else {
        if (winamp) source = w.captionW;
    }
    hostile::WriteText(answer, source, written.data(), written.size());
    EXPECT_EQ(kept, std::basic_string<Unit>(written.data(), static_cast<size_t>(n)))
        << what << ": the title is not what the window wrote";
    return n;
}

TEST_P(Hostile, TitleReadsAreBoundedWhateverTheWindowAnswers) {
    const std::string ansi = "Artist - Song";
    const std::wstring wide = L"Artist \xD83C\xDFB5 Song";  // U+1F3B5 as a pair
    const TextAnswer answers[] = {TextAnswer::Honest,      TextAnswer::NoTerminator,  TextAnswer::ClaimAbove,
                                  TextAnswer::ClaimIntMax, TextAnswer::ClaimNegative, TextAnswer::ClaimBelow};
    for (TextAnswer answer : answers) {
        world().textAnswer = answer;
        for (int capacity : {1, 2, 6, 7, 9, 64, 300}) {
            std::string what =
                std::string(hostile::TextAnswerName(answer)) + ", capacity " + std::to_string(capacity);
            Show(world(), Winamp(), ansi);
            int a = CheckTitle(d().GetSongTitle, world(), Winamp(), ansi, answer, capacity, "A, " + what);
            Show(world(), Winamp(), wide);
            int w = CheckTitle(d().GetSongTitleW, world(), Winamp(), wide, answer, capacity, "W, " + what);
            if (capacity != 64) continue;
            // The answers whose title is known exactly, at a capacity that holds the title.
            if (answer == TextAnswer::Honest || answer == TextAnswer::ClaimAbove ||
                answer == TextAnswer::ClaimIntMax) {
                EXPECT_EQ(a, static_cast<int>(ansi.size())) << what;
                EXPECT_EQ(w, static_cast<int>(wide.size())) << what;
            }
            if (answer == TextAnswer::ClaimNegative) {
                EXPECT_EQ(a, 0) << what << ": a negative claim reads as no title";
                EXPECT_EQ(w, 0) << what << ": a negative claim reads as no title";
            }
            if (answer == TextAnswer::ClaimBelow && !Winamp()) {
                EXPECT_EQ(a, 5) << what << ": no more than the claim is kept";
                EXPECT_EQ(w, 5) << what << ": no more than the claim is kept";
            }
        }
    }
}

// A claim that cuts a pair in two drops its high half too; a cut at the capacity does so already.
TEST_P(Hostile, ClaimBelowWhatWasWrittenNeverSplitsAPair) {
    if (Winamp()) GTEST_SKIP() << "the claim bounds Winamp's caption, not the title cut out of it";
    world().textAnswer = TextAnswer::ClaimBelow;
    Show(world(), false, std::wstring(L"abcd\xD83C\xDFB5xyz"));  // the claim of 5 falls inside the pair
    wchar_t buffer[32];
    EXPECT_EQ(d().GetSongTitleW(nullptr, buffer, 32), 4);
    EXPECT_EQ(std::wstring(buffer), L"abcd");
}

// The A title's cut ends between two characters of the code page, under every answer and at every
// capacity from 1 to 48: in a double-byte code page a character that does not fit whole is left
// out, the title an honest window gives is the longest run of whole characters that fits, and the
// claim below what was written cuts before a lead byte too. Where every character is one byte, the
// same cases keep capacity - 1 bytes as they always have.
TEST_P(Hostile, AnsiCutKeepsDoubleByteCharactersWhole) {
    ASSERT_TRUE(codepage::InTheRegisteredCodePage());
    // 亜 (88 9F in code page 932) ends in a trail byte that is also a lead byte.
    const std::wstring wide = L"Ami \x4E9C\x7F8E - \x591C\x660E\x3051\x306E\x6B4C (Live)";
    const codepage::AnsiTitle title = codepage::AnsiOf(wide);
    // What a window writes where it repeats its text, Winamp's caption with its marker: enough of it
    // to fill the 2048-byte caption buffer.
    std::wstring repeated;
    while (repeated.size() < 2048) repeated += Winamp() ? wide + L" - Winamp" : wide;
    const codepage::AnsiTitle stream = codepage::AnsiOf(repeated);
    const TextAnswer answers[] = {TextAnswer::Honest,      TextAnswer::NoTerminator,  TextAnswer::ClaimAbove,
                                  TextAnswer::ClaimIntMax, TextAnswer::ClaimNegative, TextAnswer::ClaimBelow};
    for (TextAnswer answer : answers) {
        world().textAnswer = answer;
        for (int capacity = 1; capacity <= 48; ++capacity) {
            std::string what =
                std::string(hostile::TextAnswerName(answer)) + ", capacity " + std::to_string(capacity);
            Show(world(), Winamp(), title.bytes);
            // The title kept is what the window wrote (CheckTitle), so a prefix of the stream.
            int n = CheckTitle(d().GetSongTitle, world(), Winamp(), title.bytes, answer, capacity, what);
            if (n < 0) continue;
            EXPECT_TRUE(stream.EndsWhole(static_cast<size_t>(n))) << what << ": a character cut in two";
            if (answer == TextAnswer::Honest || answer == TextAnswer::ClaimAbove ||
                answer == TextAnswer::ClaimIntMax) {
                EXPECT_EQ(n, static_cast<int>(title.CutAt(capacity).size())) << what;
            }
            if (answer == TextAnswer::ClaimBelow && !Winamp()) {
                EXPECT_EQ(n, static_cast<int>(stream.CutAt(capacity < 6 ? capacity : 6).size())) << what;
            }
        }
    }
}

// Paths of MAX_PATH (260) units or more never reach the shell: the call returns as for a null path,
// the clock is not read and the guard stays as it was. 259 units still launch.
TEST_P(Hostile, LaunchPathsOfMaxPathUnitsOrMoreNeverReachTheShell) {
    world().present = false;
    for (char form : {'A', 'W'}) {
        for (size_t units : {259u, 260u, 40000u}) {
            std::string what = std::string(1, form) + ", " + std::to_string(units) + " units";
            std::string pathA = "C:\\" + std::string(units - 3, 'p');
            std::wstring pathW = L"C:\\" + std::wstring(units - 3, L'\x0440');
            const void* path = form == 'A' ? static_cast<const void*>(pathA.c_str()) : pathW.c_str();
            const char* shell = form == 'A' ? "ShellExecuteA" : "ShellExecuteW";
            PlayerContext* ctx = d().InitPlayer();
            world().Clear();
            world().readings = {1000, 1000};
            int result =
                form == 'A' ? d().StartPlayer(ctx, pathA.c_str()) : d().StartPlayerW(ctx, pathW.c_str());
            if (units < MAX_PATH) {
                ASSERT_EQ(world().Count(shell), 1) << what;
                EXPECT_EQ(world().log[2].arg[2], reinterpret_cast<UINT_PTR>(path)) << what;
                EXPECT_EQ(result, 1000) << what;
            } else {
                EXPECT_EQ(world().Calls(), std::vector<std::string>{"FindWindowA"}) << what;
                EXPECT_EQ(result, 0) << what << ": as for a null path";
                // The guard is still fresh: a short path launches at once.
                world().Clear();
                world().readings = {1001, 1001};
                form == 'A' ? d().StartPlayer(ctx, "C:\\player.exe")
                            : d().StartPlayerW(ctx, L"C:\\player.exe");
                EXPECT_EQ(world().Count(shell), 1) << what << ": the refused call left the guard fresh";
                // After a launch, a refused call does not count as one either.
                world().Clear();
                world().readings = {1007, 1007};
                form == 'A' ? d().StartPlayer(ctx, pathA.c_str()) : d().StartPlayerW(ctx, pathW.c_str());
                EXPECT_EQ(world().Count(shell), 0) << what;
                world().Clear();
                world().readings = {1007, 1007};
                form == 'A' ? d().StartPlayer(ctx, "C:\\player.exe")
                            : d().StartPlayerW(ctx, L"C:\\player.exe");
                EXPECT_EQ(world().Count(shell), 1) << what << ": the guard counts from the last real launch";
            }
            d().DestroyPlayer(ctx);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllDrivers, Hostile, ::testing::ValuesIn(WindowRows()),
                         [](const ::testing::TestParamInfo<DriverInfo>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
