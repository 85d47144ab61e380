// The x64 drivers share one preferred base, 0x180000000, and carry no relocation directory: their
// code reaches its data RIP-relative and their tables hold RVAs, so nothing needs fixing at another
// base. This loads every driver into one process with that address taken, so that each lands
// somewhere else, and calls every export of each.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "driver_table.h"
#include "hostile_window.h"

namespace {

constexpr ULONG_PTR kPreferredBase = 0x180000000ULL;

TEST(Relocated, EveryDriverLoadsAtAnotherBaseAndAnswers) {
    for (const DriverInfo& info : kDrivers)
        ASSERT_EQ(GetModuleHandleA((std::string(info.name) + ".dll").c_str()), nullptr) << info.name;
    void* taken = VirtualAlloc(reinterpret_cast<void*>(kPreferredBase), 0x10000, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_EQ(taken, reinterpret_cast<void*>(kPreferredBase)) << "cannot reserve the drivers' preferred base";

    // All of them at once, each where the loader found room.
    std::vector<std::unique_ptr<Driver>> drivers;
    for (const DriverInfo& info : kDrivers) drivers.push_back(std::make_unique<Driver>(info.name));
    std::set<HMODULE> bases;
    for (size_t n = 0; n < drivers.size(); ++n) {
        const DriverInfo& info = kDrivers[n];
        Driver& d = *drivers[n];
        ASSERT_TRUE(d.ok()) << "cannot load " << info.name << " at another base";
        auto* base = reinterpret_cast<BYTE*>(d.module());
        EXPECT_NE(reinterpret_cast<ULONG_PTR>(base), kPreferredBase) << info.name;
        EXPECT_TRUE(bases.insert(d.module()).second) << info.name << " shares a base";
        auto* nt =
            reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
        EXPECT_EQ(nt->OptionalHeader.ImageBase, kPreferredBase) << info.name;
        // Windows moves no image that says its relocations were stripped.
        EXPECT_EQ(nt->FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED, 0) << info.name;
        for (int i = 0; i < player_host::kAllExportCount; ++i) {
            auto at = reinterpret_cast<BYTE*>(d.Proc(player_host::kBindings[i].name));
            EXPECT_TRUE(at >= base && at < base + nt->OptionalHeader.SizeOfImage)
                << info.name << " " << player_host::kBindings[i].name;
        }

        // Every export, without the player.
        char name[64] = {};
        d.GetPlayerName(name, 0);
        EXPECT_STREQ(name, info.playerName);
        d.GetEXE(name, 0);
        EXPECT_STREQ(name, info.exeName);
        PlayerContext* ctx = d.InitPlayer();
        ASSERT_NE(ctx, nullptr) << info.name;
        EXPECT_EQ(d.isPlayerOpened(ctx), 0) << info.name;
        char title[32] = "#";
        d.GetSongTitle(ctx, title, sizeof title);
        EXPECT_STREQ(title, "") << info.name;
        wchar_t wide[32] = L"#";
        d.GetSongTitleW(ctx, wide, 32);
        EXPECT_STREQ(wide, L"") << info.name;
        EXPECT_EQ(d.GetVolume(ctx), info.volumeUnreadable ? -1 : 0) << info.name;
        EXPECT_EQ(d.GetPlaybackPos(ctx), 0) << info.name;
        EXPECT_EQ(d.GetTrackLen(ctx), 0) << info.name;
        int isPaused = d.isPaused(ctx);
        EXPECT_TRUE(isPaused == 0 || isPaused == 1) << info.name;
        int value = 7;
        EXPECT_EQ(d.GetPlayerOptions(ctx, 3, &value), 0) << info.name;
        EXPECT_EQ(value, 7) << info.name;
        d.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value);
        d.SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1);
        d.SetVolume(ctx, 128);
        d.PlayPause(ctx);
        d.Stop(ctx);
        d.NextTrack(ctx);
        d.PrevTrack(ctx);
        d.Eject(ctx);
        d.ClosePlayer(ctx);
        EXPECT_EQ(d.StartPlayer(ctx, nullptr), 0) << info.name;
        EXPECT_EQ(d.StartPlayerW(ctx, nullptr), 0) << info.name;

        // And one read of a real window: the title through the moved code and data. A media-session
        // driver reads no window.
        if (info.protocol != Protocol::MediaSession) {
            const std::wstring text = L"Artist - Song";
            bool winamp = info.protocol == Protocol::WinampWindow;
            hostile::HostileWindow window(info.windowClass, true, winamp ? text + L" - Winamp" : text,
                                          hostile::TextAnswer::Honest);
            ASSERT_TRUE(window.ok()) << info.name;
            EXPECT_EQ(d.isPlayerOpened(ctx), 1) << info.name;
            EXPECT_EQ(d.GetSongTitleW(ctx, wide, 32), static_cast<int>(text.size())) << info.name;
            EXPECT_EQ(std::wstring(wide), text) << info.name;
        }
        d.DestroyPlayer(ctx);
    }
    drivers.clear();
    VirtualFree(taken, 0, MEM_RELEASE);
}

}  // namespace
