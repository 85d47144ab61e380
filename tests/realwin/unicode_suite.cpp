#include "unicode_suite.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "code_page.h"
#include "model.h"
#include "rows.h"

namespace {

constexpr UINT NERINE_COMMAND = WM_USER + 3;
constexpr WPARAM NERINE_GETTITLEWINDOW = 25;
constexpr char kWinampMarker[] = " - Winamp";

// Fills the buffers before each call, so that a unit written past the terminator or the capacity shows.
constexpr wchar_t kUntouched = 0xBEEF;

// A copy of the player in a folder of its own; the player is closed and both are removed again when
// the test ends, however it ends.
class FolderCopy {
  public:
    FolderCopy(SimSession& sim, const std::wstring& folder, const std::wstring& source,
               const std::wstring& name)
        : sim_(sim), folder_(folder), path_(folder + L"\\" + name) {
        ok_ = (CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
              CopyFileW(source.c_str(), path_.c_str(), FALSE);
    }
    ~FolderCopy() {
        sim_.Close();
        DeleteFileW(path_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    FolderCopy(const FolderCopy&) = delete;
    FolderCopy& operator=(const FolderCopy&) = delete;
    bool ok() const { return ok_; }
    const std::wstring& path() const { return path_; }

  private:
    SimSession& sim_;
    std::wstring folder_, path_;
    bool ok_ = false;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(ThisDriver, UnicodeRealWindow,
                         ::testing::Values(UnicodePlayer{ThisDriver().name,
                                                         HolderOf(ThisDriver().protocol)}));

void UnicodeRealWindow::SetUp() {
    RealWindowTest::SetUp();
    ASSERT_NE(d.GetSongTitleW, nullptr);
    ASSERT_NE(d.StartPlayerW, nullptr);
}

std::wstring UnicodeRealWindow::Expected(int track) const {
    std::wstring title = WideOf(sim::kUnicodePlaylist[track].name);
    return holder() == TitleHolder::WinampCaption ? std::to_wstring(track + 1) + L". " + title : title;
}

std::string UnicodeRealWindow::TitleA() const {
    return sim.Title();
}

std::string UnicodeRealWindow::AnsiRead() const {
    char text[512] = "";
    HWND window = sim.window();
    switch (holder()) {
    case TitleHolder::CompanionWindow: GetWindowTextA(window, text, sizeof text); return text;
    case TitleHolder::NerineTitleWindow: {
        auto title = reinterpret_cast<HWND>(SendMessageA(window, NERINE_COMMAND, NERINE_GETTITLEWINDOW, 0));
        SendMessageA(title, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    case TitleHolder::WinampCaption: {
        // A frozen, playing Winamp shows nothing after the marker: the title is what precedes it.
        GetWindowTextA(window, text, sizeof text);
        std::string caption = text;
        const size_t marker = caption.size() - (sizeof kWinampMarker - 1);
        if (caption.size() < sizeof kWinampMarker ||
            caption.compare(marker, std::string::npos, kWinampMarker))
            return "no marker at the end of the caption: " + caption;
        return caption.substr(0, marker);
    }
    }
    return {};
}

namespace {

// Every track in turn: the W form gives the UTF-16 units exactly as the player's window holds them,
// whatever the code page; the A form gives what the window manager's own conversion of that window's
// text gives this process.
TEST_P(UnicodeRealWindow, EveryTrackWholeInUnicodeAndAsTheWindowManagerConvertsIt) {
    ASSERT_TRUE(sim.Launch("--playlist unicode --frozen --track 1"));
    for (int track = 0; track < sim::kTrackCount; ++track) {
        SCOPED_TRACE(testing::Message() << "track " << track + 1);
        const std::wstring expected = Expected(track);
        wchar_t title[256];
        std::fill(std::begin(title), std::end(title), kUntouched);
        const int n = d.GetSongTitleW(sim.ctx(), title, 256);
        EXPECT_EQ(std::wstring(title), expected);
        if (holder() != TitleHolder::WinampCaption) {
            EXPECT_EQ(n, static_cast<int>(expected.size()));
        }
        const std::string ansi = TitleA();
        EXPECT_FALSE(ansi.empty());
        EXPECT_EQ(ansi, AnsiRead());
        d.NextTrack(sim.ctx());
    }
}

// The cut at capacity - 1 units never leaves half of the pair at the end, at every capacity around
// it, and nothing is written past the capacity.
TEST_P(UnicodeRealWindow, CutKeepsTheCharacterBeyondTheBmpWhole) {
    ASSERT_TRUE(sim.Launch("--playlist unicode --frozen --track 4"));
    const std::wstring whole = Expected(sim::kTrackCount - 1);
    const int pair = static_cast<int>(whole.find(L'\xD83C'));
    ASSERT_GT(pair, 0) << "the last track holds U+1F3B5";
    struct Case {
        int capacity, kept;
    };
    const Case cases[] = {
        {pair, pair - 1},      // before the pair
        {pair + 1, pair},      // up to the pair
        {pair + 2, pair},      // room for its high half only: left out
        {pair + 3, pair + 2},  // room for both: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity);
        wchar_t title[64];
        std::fill(std::begin(title), std::end(title), kUntouched);
        const int n = d.GetSongTitleW(sim.ctx(), title, c.capacity);
        EXPECT_EQ(std::wstring(title), whole.substr(0, c.kept));
        if (holder() != TitleHolder::WinampCaption) {
            EXPECT_EQ(n, c.kept);
        }
        EXPECT_EQ(title[c.capacity], kUntouched) << "written past the capacity";
    }
}

// The A title across processes at every capacity from 1 to 48, of the track in Japanese: in a
// double-byte code page a character that does not fit whole is left out, so the title ends between
// two characters; where every character is one byte, capacity - 1 bytes are kept as always.
TEST_P(UnicodeRealWindow, AnsiCutKeepsDoubleByteCharactersWhole) {
    ASSERT_TRUE(codepage::InTheRegisteredCodePage());
    ASSERT_TRUE(sim.Launch("--playlist unicode --frozen --track 3"));
    const codepage::AnsiTitle whole = codepage::AnsiOf(Expected(2));
    ASSERT_EQ(TitleA(), whole.bytes);
    for (int capacity = 1; capacity <= 48; ++capacity) {
        SCOPED_TRACE(testing::Message() << "capacity " << capacity);
        char title[65];
        std::fill(std::begin(title), std::end(title), '\x7f');
        title[64] = 0;
        const int n = d.GetSongTitle(sim.ctx(), title, capacity);
        const std::string expected = whole.CutAt(capacity);
        EXPECT_EQ(std::string(title), expected);
        if (holder() != TitleHolder::WinampCaption) {
            EXPECT_EQ(n, static_cast<int>(expected.size()));
        }
        EXPECT_EQ(title[capacity], '\x7f') << "written past the capacity";
    }
}

// The player lives in a folder whose name no single ANSI code page holds; the W form hands the path to
// the shell whole.
TEST_P(UnicodeRealWindow, StartPlayerWLaunchesFromAFolderNamedInCyrillicAndJapanese) {
    FolderCopy copy(sim, WideOf(SimPath("")) + WideOf(info_.name) + L" Плеер プレーヤー",
                    WideOf(SimPath(info_.simExe)), WideOf(info_.simExe));
    ASSERT_TRUE(copy.ok());

    ASSERT_TRUE(sim.LaunchW(copy.path(), "--playlist unicode --frozen --track 3"));
    DWORD pid = 0;
    GetWindowThreadProcessId(sim.window(), &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_NE(process, nullptr);
    wchar_t image[MAX_PATH] = L"";
    DWORD size = MAX_PATH;
    EXPECT_TRUE(QueryFullProcessImageNameW(process, 0, image, &size));
    CloseHandle(process);
    EXPECT_EQ(_wcsicmp(image, copy.path().c_str()), 0) << "started from another copy";
    wchar_t title[256] = L"";
    d.GetSongTitleW(sim.ctx(), title, 256);
    EXPECT_EQ(std::wstring(title), Expected(2));

    EXPECT_TRUE(sim.Close());
}

}  // namespace
