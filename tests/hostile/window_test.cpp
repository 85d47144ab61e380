// Every driver's title read against a player window in the test's own process whose text reads
// answer with a missing terminator or a claimed length that is above the buffer, INT_MAX, negative or
// below what was written. GetWindowText passes such a window's answer on (it reads the window
// manager's copy only for another process's window), and so does WM_GETTEXT: this is the path on
// which kestrel's caption and the companions' titles meet a hostile answer. And the real shell never
// sees a launch path of MAX_PATH units or more.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "driver_table.h"
#include "hostile_window.h"
#include "rows.h"
#include "title_check.h"

namespace {

using hostile::HostileWindow;
using hostile::TextAnswer;

class InProcess : public ::testing::TestWithParam<DriverInfo> {
  protected:
    void SetUp() override { ASSERT_TRUE(d.ok()) << "cannot load " << GetParam().name; }
    bool Winamp() const { return GetParam().protocol == Protocol::WinampWindow; }
    Driver d{GetParam().name};
};

TEST_P(InProcess, TitleReadsAreBoundedWhateverTheWindowAnswers) {
    const std::wstring title[] = {L"Artist - Song",
                                  L"Artist \xD83C\xDFB5 Song"};  // the ANSI and the wide one
    const TextAnswer answers[] = {TextAnswer::Honest,      TextAnswer::NoTerminator,  TextAnswer::ClaimAbove,
                                  TextAnswer::ClaimIntMax, TextAnswer::ClaimNegative, TextAnswer::ClaimBelow};
    for (bool unicode : {false, true}) {
        const std::wstring& text = title[unicode];
        HostileWindow window(GetParam().windowClass, unicode, Winamp() ? text + L" - Winamp" : text,
                             TextAnswer::Honest);
        ASSERT_TRUE(window.ok());
        for (TextAnswer answer : answers) {
            window.SetAnswer(answer);
            for (int capacity : {1, 2, 7, 64, 300}) {
                std::string what = std::string(unicode ? "W, " : "A, ") + hostile::TextAnswerName(answer) +
                                   ", capacity " + std::to_string(capacity);
                int n = 0;
                std::wstring kept;
                if (unicode) {
                    n = hostile::CheckedRead(d.GetSongTitleW, capacity, kept, what);
                } else {
                    std::string narrow;
                    n = hostile::CheckedRead(d.GetSongTitle, capacity, narrow, what);
                    kept.assign(narrow.begin(), narrow.end());
                }
                if (n < 0) continue;
                // Whatever was kept, the window wrote it: a prefix of its text, repeated where it filled.
                std::wstring source = Winamp() ? text + L" - Winamp" : text;
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(kept[static_cast<size_t>(i)],
                              i == capacity - 2 && answer == TextAnswer::ClaimBelow
                                  ? kept[static_cast<size_t>(i)]
                                  : source[static_cast<size_t>(i) % source.size()])
                        << what << ": unit " << i << " was not written by the window";
                if (capacity != 64) continue;
                if (answer == TextAnswer::Honest || answer == TextAnswer::ClaimAbove ||
                    answer == TextAnswer::ClaimIntMax) {
                    EXPECT_EQ(kept, text) << what;
                }
                if (answer == TextAnswer::ClaimNegative) {
                    EXPECT_EQ(n, 0) << what;
                }
                if (answer == TextAnswer::ClaimBelow && !Winamp()) {
                    EXPECT_EQ(n, 5) << what;
                }
            }
        }
    }
}

// The shell's own functions never see a path of MAX_PATH units or more (Wine's ShellExecute
// overwrites its stack with one of a thousand units): both forms return as for a null path.
TEST_P(InProcess, LongLaunchPathsNeverReachTheRealShell) {
    ASSERT_EQ(FindWindowA(GetParam().windowClass, nullptr), nullptr) << "the player must not run";
    PlayerContext* ctx = d.InitPlayer();
    std::string pathA = "C:\\" + std::string(40000, 'p');
    std::wstring pathW = L"C:\\" + std::wstring(40000, L'\x0440');
    EXPECT_EQ(d.StartPlayer(ctx, pathA.c_str()), 0);
    EXPECT_EQ(d.StartPlayerW(ctx, pathW.c_str()), 0);
    d.DestroyPlayer(ctx);
}

INSTANTIATE_TEST_SUITE_P(AllDrivers, InProcess, ::testing::ValuesIn(WindowRows()),
                         [](const ::testing::TestParamInfo<DriverInfo>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
