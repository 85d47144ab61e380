// playerhost against the stand-in driver (fake_driver.cpp), whose answers the test sets: every option
// form, odd answers, the error paths and exit codes, the JSON shape, Unicode titles and paths, list and
// auto in a folder of their own, and Ctrl+C. No player's window class is involved.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_run.h"
#include "sim_session.h"

namespace {

// A Japanese title with one character beyond the BMP (U+1F3B5, a musical score), in UTF-8.
const std::string kJapanese = "\xe5\xa4\x9c\xe6\x98\x8e\xe3\x81\x91\xe3\x81\xae\xe6\xad\x8c \xf0\x9f\x8e\xb5";
// The same as JSON writes it: ASCII, \u escapes, the surrogate pair escaped.
const std::string kJapaneseJson = "\\u591c\\u660e\\u3051\\u306e\\u6b4c \\ud83c\\udfb5";

std::vector<std::string> With(std::vector<std::string> args, bool byOrdinal) {
    if (byOrdinal) args.insert(args.begin(), "--by-ordinal");
    return args;
}

// ---- errors and exit codes ------------------------------------------------------------------------

// 2: a usage error, found before any driver is loaded; 3: the driver cannot be loaded or bound.
TEST(PlayerhostErrors, UsageIsTwoAndLoadingIsThree) {
    const std::string system32 = "C:\\windows\\system32\\version.dll";
    struct Case {
        std::vector<std::string> args;
        DWORD code;
        std::vector<std::string> tokens;  // each in the message
    };
    std::vector<Case> cases = {
        {{"kestrel", "frob"}, 2, {"unknown command frob"}},
        {{"kestrel"}, 2, {"no command given"}},
        {{}, 2, {"no driver and no command given"}},
        {{"--frob", "kestrel", "status"}, 2, {"--frob"}},
        {{"kestrel", "status", "extra"}, 2, {"extra"}},
        {{"kestrel", "volume"}, 2, {"N"}},
        {{"kestrel", "volume", "256"}, 2, {"volume: expected a whole number from 0 to 255, got '256'"}},
        {{"kestrel", "volume", "abc"}, 2, {"volume: expected a whole number from 0 to 255, got 'abc'"}},
        {{"kestrel", "volume", "-1"}, 2, {"volume:", "'-1'"}},
        {{"kestrel", "volume", "12x"}, 2, {"volume:", "'12x'"}},
        {{"kestrel", "volume", "99999999999999999999"}, 2, {"volume:", "'99999999999999999999'"}},
        {{"kestrel", "repeat", "yes"}, 2, {"repeat: expected on, off or toggle, got 'yes'"}},
        {{"kestrel", "shuffle", ""}, 2, {"shuffle: expected on, off or toggle, got ''"}},
        {{"kestrel", "start", ""}, 2, {"start needs the path"}},
        {{"--count", "0", "kestrel", "watch"}, 2, {"--count: expected a whole number from 1", "'0'"}},
        {{"kestrel", "watch", "--count"}, 2, {"--count"}},
        {{"--wait", "x", "kestrel", "start", "p"},
         2,
         {"--wait: expected a whole number from 0 to 3600, got 'x'"}},
        // An option that means nothing for the command.
        {{"kestrel", "status", "--follow"}, 2, {"--follow means nothing for status"}},
        {{"kestrel", "play-pause", "--count", "2"}, 2, {"--count means nothing for play-pause"}},
        {{"--wait", "3", "kestrel", "watch"}, 2, {"--wait means nothing for watch"}},
        {{"list", "--follow"}, 2, {"--follow means nothing for list"}},
        {{"auto", "start", "C:\\x.exe"}, 2, {"start needs a named driver"}},
        // Loading.
        {{"nosuchdriver", "status"}, 3, {"no driver at", "nosuchdriver.dll"}},
        {{"Z:\\no\\such\\dir\\kestrel.dll", "status"}, 3, {"no driver at Z:\\no\\such\\dir\\kestrel.dll"}},
        {{"/no/such/dir/kestrel.dll", "status"}, 3, {"/no/such/dir/kestrel.dll looks like a Unix path"}},
        {{system32, "status"},
         3,
         {"is not a player driver: 20 of the 20 exports are missing: ClosePlayer, DestroyPlayer, "
          "Eject, GetEXE, GetPlaybackPos, GetPlayerName, GetPlayerOptions, GetSongTitle, GetTrackLen, "
          "GetVolume, InitPlayer, NextTrack, PlayPause, PrevTrack, SetPlayerOptions, SetVolume, "
          "StartPlayer, Stop, isPaused, isPlayerOpened"}},
        {{"--by-ordinal", system32, "status"},
         3,
         {"are not at their ordinals: 1 ClosePlayer", "20 isPlayerOpened"}},
        {{FakePath("fake_partial"), "status"}, 3, {"1 of the 20 exports is missing: GetVolume"}},
        {{"--by-ordinal", FakePath("fake_partial"), "status"}, 3, {"is not at its ordinal: 10 GetVolume"}},
        // The names are all there, but ordinals 1 and 2 are each other's: calling by ordinal would
        // destroy the context instead of closing the player.
        {{"--by-ordinal", FakePath("fake_swapped"), "status"},
         3,
         {"2 of the 20 exports are not at their ordinals: 1 ClosePlayer, 2 DestroyPlayer"}},
        {{HostPath(), "status"}, 3, {"playerhost.exe is a program, not a DLL"}},
        {{FakeDir(), "status"}, 3, {"is a folder, not a DLL"}},
    };
    // A DLL of the other width, when that build exists, is named as such.
    const bool wide = sizeof(void*) == 8;
    const std::string other = BuildPath(wide ? "../x86/dist/kestrel.dll" : "../x64/dist/kestrel.dll");
    if (Exists(other))
        cases.push_back({{other, "status"},
                         3,
                         {wide ? "is a 32-bit DLL, and this playerhost is 64-bit"
                               : "is a 64-bit DLL, and this playerhost is 32-bit"}});

    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        ExpectRefused(Host(c.args), c.code, c.tokens);
    }
}

// Files that are no DLL at all are named for what they are, and nothing of them runs.
TEST(PlayerhostErrors, NotAPeFileSaysSo) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string empty = std::string(temp) + "playerhost_empty.dll";
    const std::string text = std::string(temp) + "playerhost_text.dll";
    auto write = [](const std::string& path, const char* content) {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n;
        WriteFile(f, content, static_cast<DWORD>(strlen(content)), &n, nullptr);
        CloseHandle(f);
    };
    write(empty, "");
    write(text, "MZ but nothing more, a text file named like a DLL");
    ExpectRefused(Host({empty, "status"}), 3, {"playerhost_empty.dll is an empty file, not a DLL"});
    ExpectRefused(Host({text, "status"}), 3,
                  {"playerhost_text.dll is not a Windows DLL (it has no PE header)"});
    DeleteFileA(empty.c_str());
    DeleteFileA(text.c_str());
}

TEST(PlayerhostErrors, NoContextIsThreeAndNothingIsReleased) {
    Fake fake;
    fake.Set("FAKE_NOCONTEXT", "1");
    ExpectRefused(Host({FakePath(), "status"}), 3, {"InitPlayer of", "returned no context"});
    EXPECT_EQ(fake.CallText(), "InitPlayer\n");
}

TEST(PlayerhostErrors, HelpIsUsageOnStdoutWithTheExitCodes) {
    Result r = Host({"--help"});
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out.rfind("usage: playerhost [OPTIONS] DRIVER COMMAND [ARGS]", 0), 0u) << r.out;
    for (const char* row : {"  0    done", "  1    the player is not running", "  2    a usage error",
                            "  3    the driver cannot be loaded",
                            "  4    the driver cannot do what was asked", "  130  interrupted"})
        EXPECT_TRUE(Contains(r.out, row)) << row;
    EXPECT_TRUE(Contains(r.out, "repeat STATE")) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(PlayerhostErrors, VersionIsTheProjectsOwn) {
    Result r = Host({"--version"});
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out, std::string("playerhost ") + PLAYERHOST_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

// ---- binding -----------------------------------------------------------------------------------------

// The same status through name and ordinal binding, with the Unicode pair and without it: one
// context from InitPlayer, handed to every call, released last; the title read through
// GetSongTitleW where the driver has it (capacity in UTF-16 units), else through GetSongTitle.
TEST(PlayerhostFake, OneContextFromInitToDestroyEitherWayOfBinding) {
    for (const char* variant : {"fake_driver", "fake_ansi"}) {
        for (bool byOrdinal : {false, true}) {
            SCOPED_TRACE(std::string(variant) + (byOrdinal ? " by ordinal" : " by name"));
            Fake fake;
            Result r = Host(With({FakePath(variant), "status"}, byOrdinal));
            EXPECT_EQ(r.code, 0u) << r.err;
            EXPECT_EQ(r.out,
                      "Fake Player: running yes, title \"Fake Artist - Fake Song\", 1:01/3:20, paused no, "
                      "volume 128, repeat off, shuffle off\n");
            std::vector<std::string> calls = fake.Calls();
            ASSERT_GE(calls.size(), 3u);
            EXPECT_EQ(calls.front(), "InitPlayer");
            EXPECT_EQ(calls.back(), "DestroyPlayer");
            std::string all = fake.CallText();
            EXPECT_FALSE(Contains(all, "badctx")) << all;
            const bool wide = std::string(variant) == "fake_driver";
            EXPECT_TRUE(Contains(all, wide ? "GetSongTitleW 1024\n" : "GetSongTitle 1024\n")) << all;
            EXPECT_FALSE(Contains(all, wide ? "GetSongTitle 1024\n" : "GetSongTitleW")) << all;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "InitPlayer"), 1);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "DestroyPlayer"), 1);
        }
    }
}

// ---- options -----------------------------------------------------------------------------------------

// The forms cannot be told apart up front; the pointer's sentinel tells a stored 0 (result 1) from
// a returned value, and what a form cannot read is unknown: n/a, null.
TEST(PlayerhostFake, OptionsReadInEveryForm) {
    struct Case {
        const char* form;
        const char* repeat;
        const char* shuffle;
        const char* line;  // the end of the status line
        const char* json;
        const char* unknown = "";  // the ids the player does not tell
    };
    const Case cases[] = {
        {"pointer", "0", "0", "repeat off, shuffle off", "\"repeat\":false,\"shuffle\":false}"},
        {"pointer", "1", "0", "repeat on, shuffle off", "\"repeat\":true,\"shuffle\":false}"},
        {"pointer", "0", "1", "repeat off, shuffle on", "\"repeat\":false,\"shuffle\":true}"},
        {"pointer", "2", "-1", "repeat on, shuffle on", "\"repeat\":true,\"shuffle\":true}"},
        {"result", "1", "1", "repeat on, shuffle n/a", "\"repeat\":true,\"shuffle\":null}"},
        {"result", "0", "1", "repeat off, shuffle n/a", "\"repeat\":false,\"shuffle\":null}"},
        // 0 for every id reads like the result form with repeat off: a driver the host does not
        // know is taken at its word.
        {"none", "1", "1", "repeat off, shuffle n/a", "\"repeat\":false,\"shuffle\":null}"},
        // Stored 0 with the result 0: the player did not tell, which is not off.
        {"pointer", "1", "1", "repeat n/a, shuffle on", "\"repeat\":null,\"shuffle\":true}", "1"},
        {"pointer", "1", "1", "repeat on, shuffle n/a", "\"repeat\":true,\"shuffle\":null}", "2"},
        {"pointer", "0", "0", "repeat n/a, shuffle n/a", "\"repeat\":null,\"shuffle\":null}", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " repeat " + c.repeat + " shuffle " + c.shuffle + " unknown " +
                     c.unknown);
        Fake fake;
        fake.Set("FAKE_FORM", c.form).Set("FAKE_REPEAT", c.repeat).Set("FAKE_SHUFFLE", c.shuffle);
        fake.Set("FAKE_UNKNOWN", c.unknown);
        Result plain = Host({FakePath(), "status"});
        EXPECT_TRUE(plain.out.ends_with(std::string(c.line) + "\n")) << plain.out;
        Result json = Host({"--json", FakePath(), "status"});
        EXPECT_TRUE(json.out.ends_with(std::string(c.json) + "\n")) << json.out;
        Result tmpl = Host({"--format", "{repeat}/{shuffle}", FakePath(), "status"});
        EXPECT_TRUE(Contains(c.line, tmpl.out.substr(0, tmpl.out.find('/')))) << tmpl.out;
    }
}

// on and off set an option only when it reads different, and read it back; toggle flips it once
// through either form; what the form cannot read is refused (exit 4), and nothing is sent.
TEST(PlayerhostFake, OptionsSetReadBackOrRefused) {
    struct Case {
        const char* form;
        const char* option;  // repeat or shuffle
        const char* start;
        const char* asked;
        const char* set;  // the SetPlayerOptions call expected, or "" for none
        DWORD code;
        const char* shown;         // in the status line, or the message with exit 4
        const char* unknown = "";  // the ids the player does not tell
    };
    const Case cases[] = {
        {"pointer", "repeat", "0", "on", "SetPlayerOptions 1 1", 0, "repeat on"},
        {"pointer", "repeat", "1", "on", "", 0, "repeat on"},
        {"pointer", "repeat", "1", "off", "SetPlayerOptions 1 0", 0, "repeat off"},
        {"pointer", "repeat", "1", "toggle", "SetPlayerOptions 1 0", 0, "repeat off"},
        {"pointer", "shuffle", "1", "off", "SetPlayerOptions 2 0", 0, "shuffle off"},
        {"pointer", "shuffle", "0", "toggle", "SetPlayerOptions 2 1", 0, "shuffle on"},
        {"result", "repeat", "0", "on", "SetPlayerOptions 1 1", 0, "repeat on"},
        {"result", "repeat", "1", "on", "", 0, "repeat on"},
        {"result", "repeat", "1", "off", "SetPlayerOptions 1 0", 0, "repeat off"},
        {"result", "repeat", "0", "toggle", "SetPlayerOptions 1 1", 0, "repeat on"},
        {"result", "shuffle", "0", "on", "", 4,
         "cannot read shuffle, so it cannot set it on; 'shuffle toggle'"},
        {"result", "shuffle", "1", "off", "", 4, "cannot read shuffle, so it cannot set it off"},
        {"result", "shuffle", "0", "toggle", "SetPlayerOptions 2 1", 0, "shuffle n/a"},
        // A driver that takes nothing: asked, read back unchanged, and said so.
        {"none", "repeat", "0", "on", "SetPlayerOptions 1 1", 4,
         "repeat is off, not on: Fake Player did not take it"},
        {"none", "repeat", "0", "toggle", "SetPlayerOptions 1 1", 4, "repeat is off, not on"},
        // An option the player does not tell: on passes the value on and reads it back; there is
        // nothing to flip.
        {"pointer", "repeat", "0", "on", "SetPlayerOptions 1 1", 4,
         "repeat is unknown, not on: Fake Player did not take it", "1"},
        {"pointer", "shuffle", "0", "toggle", "", 4,
         "Fake Player does not tell whether shuffle is on, so it cannot be flipped", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.option + " from " + c.start + " " + c.asked);
        Fake fake;
        fake.Set("FAKE_FORM", c.form)
            .Set(std::string(c.option) == "repeat" ? "FAKE_REPEAT" : "FAKE_SHUFFLE", c.start)
            .Set("FAKE_UNKNOWN", c.unknown);
        Result r = Host({FakePath(), c.option, c.asked});
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 0) {
            EXPECT_TRUE(Contains(r.out, c.shown)) << r.out;
        } else EXPECT_TRUE(Contains(r.err, std::string("playerhost: ")) && Contains(r.err, c.shown)) << r.err;
        std::string calls = fake.CallText();
        EXPECT_EQ(Contains(calls, "SetPlayerOptions"), *c.set != 0) << calls;
        if (*c.set) {
            EXPECT_TRUE(Contains(calls, std::string(c.set) + "\n")) << calls;
        }
        // Refused before anything was sent: no status either.
        if (c.code == 4 && !*c.set) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// ---- commands -----------------------------------------------------------------------------------------

TEST(PlayerhostFake, StatusFieldsAndJsonShape) {
    // A quote, a backslash, a tab and a letter outside ASCII in the ANSI code page.
    const std::string title = "Say \"hi\" \\ \tcaf\xe9";
    const std::string utf8 = "Say \"hi\" \\ \tcaf\xc3\xa9";
    Fake fake;
    fake.Set("FAKE_TITLE", title)
        .Set("FAKE_POSITION", "3725")
        .Set("FAKE_LENGTH", "-1")
        .Set("FAKE_VOLUME", "-1")
        .Set("FAKE_PAUSED", "1")
        .Set("FAKE_FORM", "pointer")
        .Set("FAKE_REPEAT", "1");
    Result plain = Host({FakePath(), "status"});
    EXPECT_EQ(plain.code, 0u);
    // To a pipe in UTF-8.
    EXPECT_EQ(plain.out, "Fake Player: running yes, title \"" + utf8 +
                             "\", 62:05/-:--, paused yes, volume n/a, repeat on, shuffle off\n");
    Result json = Host({FakePath(), "status", "--json"});
    EXPECT_EQ(json.code, 0u);
    EXPECT_EQ(json.out,
              "{\"driver\":\"fake_driver\",\"player\":\"Fake Player\",\"exe\":\"fake.exe\","
              "\"running\":true,\"title\":\"Say \\\"hi\\\" \\\\ \\tcaf\\u00e9\",\"position\":3725,"
              "\"length\":-1,\"paused\":true,\"volume\":null,\"repeat\":true,\"shuffle\":false}\n");

    Fake loud;
    loud.Set("FAKE_VOLUME", "200");
    EXPECT_TRUE(Contains(Host({FakePath(), "status"}).out, ", volume 200, "));
    EXPECT_TRUE(Contains(Host({"--json", FakePath(), "status"}).out, "\"volume\":200,"));
}

// Without the player the driver's answers are its fall-backs, not the player's state: only the
// identity is shown and asked for, and status says so in its exit code too. A player that closes
// during the reads is not running either.
TEST(PlayerhostFake, WithoutThePlayerOnlyTheIdentityIsKnown) {
    const std::string line =
        "Fake Player: running no, title n/a, n/a/n/a, paused n/a, volume n/a, repeat n/a, shuffle n/a\n";
    const std::string json =
        "{\"driver\":\"fake_driver\",\"player\":\"Fake Player\",\"exe\":\"fake.exe\",\"running\":false,"
        "\"title\":null,\"position\":null,\"length\":null,\"paused\":null,\"volume\":null,\"repeat\":null,"
        "\"shuffle\":null}\n";
    for (const char* vanish : {"", "GetTrackLen", "GetPlayerOptions"}) {
        SCOPED_TRACE(std::string("closes in ") + vanish);
        Fake fake;
        fake.Set("FAKE_RUNNING", *vanish ? "1" : "0").Set("FAKE_VANISH", vanish).Set("FAKE_PAUSED", "1");
        Result r = Host({FakePath(), "status"});
        EXPECT_EQ(r.code, 1u) << r.err;
        EXPECT_EQ(r.out, line);
        EXPECT_EQ(r.err, "");
        if (!*vanish) {
            EXPECT_EQ(fake.CallText(), "InitPlayer\nGetPlayerName\nGetEXE\nisPlayerOpened\nDestroyPlayer\n");
        }
        Result j = Host({"--json", FakePath(), "status"});
        EXPECT_EQ(j.code, 1u);
        EXPECT_EQ(j.out, json);
    }
    // close that closed the player is done; its status shows the player gone.
    Fake fake;
    Result close = Host({FakePath(), "close"});
    EXPECT_EQ(close.code, 0u) << close.err;
    EXPECT_EQ(close.out, line);
}

// Every status object has the same eleven keys in the same order, null where the driver cannot
// tell; list's objects are the first four.
TEST(PlayerhostFake, OneJsonShapeWithNulls) {
    const std::vector<std::string> keys = {"driver", "player", "exe",    "running", "title",  "position",
                                           "length", "paused", "volume", "repeat",  "shuffle"};
    struct Case {
        std::vector<std::pair<std::string, std::string>> fake;
        std::vector<std::string> nulls;
    };
    const Case cases[] = {
        {{}, {}},
        {{{"FAKE_VOLUME", "-1"}, {"FAKE_FORM", "result"}}, {"volume", "shuffle"}},
        // Without the player nothing but the identity is known.
        {{{"FAKE_RUNNING", "0"}, {"FAKE_FORM", "none"}},
         {"title", "position", "length", "paused", "volume", "repeat", "shuffle"}},
    };
    for (const Case& c : cases) {
        Fake fake;
        for (const auto& [name, value] : c.fake) fake.Set(name, value);
        Result r = Host({"--json", FakePath("fake_ansi"), "status"});
        ASSERT_EQ(r.code, c.nulls.size() == 7 ? 1u : 0u) << r.err;
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
        std::vector<std::string> got, nulls;
        for (auto& [key, value] : j.items()) {
            got.push_back(key);
            if (value.is_null()) nulls.push_back(key);
        }
        EXPECT_EQ(got, keys) << r.out;
        EXPECT_EQ(nulls, c.nulls) << r.out;
        EXPECT_EQ(j.at("driver"), "fake_ansi");
    }
}

TEST(PlayerhostFake, CommandsReachTheirExportOnlyWhileThePlayerRuns) {
    struct Case {
        std::vector<std::string> args;
        const char* call;
    };
    const Case cases[] = {
        {{"play-pause"}, "PlayPause"},
        {{"stop"}, "Stop"},
        {{"next"}, "NextTrack"},
        {{"prev"}, "PrevTrack"},
        {{"eject"}, "Eject"},
        {{"volume", "0"}, "SetVolume 0"},
        {{"volume", "255"}, "SetVolume 255"},
        {{"close"}, "ClosePlayer"},
        {{"repeat", "toggle"}, "SetPlayerOptions 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::vector<std::string> args = {FakePath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        {
            Fake fake;
            Result r = Host(args);
            EXPECT_EQ(r.code, 0u) << r.err;
            EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;  // the status afterwards
            EXPECT_TRUE(Contains(fake.CallText(), std::string(c.call) + "\n")) << fake.CallText();
            EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
        }
        {
            Fake fake;
            fake.Set("FAKE_RUNNING", "0");
            Result r = Host(args);
            EXPECT_EQ(r.code, 1u);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "playerhost: Fake Player is not running\n");
            EXPECT_FALSE(Contains(fake.CallText(), std::string(c.call) + "\n")) << fake.CallText();
            EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
        }
    }
}

// A driver the host does not know is asked to close and watched: a player that stays is exit 4.
TEST(PlayerhostFake, CloseThatLeavesThePlayerRunningIsFour) {
    Fake fake;
    fake.Set("FAKE_CLOSES", "0");
    Result r = Host({"--wait", "1", FakePath(), "close"});
    EXPECT_EQ(r.code, 4u);
    EXPECT_TRUE(Contains(r.out, "running yes")) << r.out;
    EXPECT_EQ(r.err, "playerhost: Fake Player still runs 1 s after ClosePlayer\n");
    EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
}

TEST(PlayerhostFake, StartPassesThePathAndWaitsForThePlayer) {
    const std::string path = "C:\\Program Files\\Fake Player\\fake.exe";
    // Cyrillic and Japanese: whole through StartPlayerW, not to be had through the A form.
    const std::string unicode =
        "C:\\\xd0\x9f\xd0\xbb\xd0\xb5\xd0\xb5\xd1\x80 \xe9\x9f\xb3\xe6\xa5\xbd\\fake.exe";
    struct Case {
        const char* variant;
        std::vector<std::string> args;
        const char* call;  // logged, or "" for none
        DWORD code;
    };
    const Case cases[] = {
        {"fake_driver", {"start", path}, "StartPlayerW ", 0},
        {"fake_ansi", {"start", path}, "StartPlayer ", 0},
        {"fake_driver", {"start", unicode}, "StartPlayerW ", 0},
        {"fake_ansi", {"start", unicode}, "", 4},
        // After "--" a path may look like an option.
        {"fake_driver", {"start", "--", "--player.exe"}, "StartPlayerW ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.args.back());
        Fake fake;
        std::vector<std::string> args = {FakePath(c.variant)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Host(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (*c.call) {
            EXPECT_TRUE(Contains(r.out, "running yes")) << r.out;
            EXPECT_TRUE(Contains(fake.CallText(), c.call + c.args.back() + "\n")) << fake.CallText();
        } else {
            ExpectRefused(
                r, 4, {"fake_ansi has no StartPlayerW", "cannot be written in this system's ANSI code page"});
            EXPECT_FALSE(Contains(fake.CallText(), "StartPlayer")) << fake.CallText();
        }
    }
    Fake fake;
    fake.Set("FAKE_RUNNING", "0");
    Result r = Host({"--wait", "1", FakePath(), "start", path});
    EXPECT_EQ(r.code, 1u);
    EXPECT_TRUE(Contains(r.out, "running no")) << r.out;
    EXPECT_EQ(r.err, "playerhost: Fake Player did not start within 1 s\n");
    EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
}

// The command line stays UTF-16 on its way to the driver: a lone surrogate in a file name (which NTFS
// allows) reaches StartPlayerW as it was given, not as U+FFFD; a driver of twenty exports cannot take
// it in its code page, and says so.
TEST(PlayerhostUnicode, LoneSurrogateReachesStartPlayerWUnchanged) {
    const std::wstring path =
        std::wstring(L"C:\\music\\a") + wchar_t(0xD800) + L"b" + wchar_t(0xDFFF) + L"\U0001F3B5.exe";
    Fake fake;
    Result r = HostWide({WideOf(FakePath()), L"start", path});
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_TRUE(Contains(fake.CallText(), "StartPlayerW C:\\music\\a\\ud800b\\udfff\xf0\x9f\x8e\xb5.exe\n"))
        << fake.CallText();

    Fake ansi;
    Result refused = HostWide({WideOf(FakePath("fake_ansi")), L"start", path});
    ExpectRefused(refused, 4,
                  {"fake_ansi has no StartPlayerW", "cannot be written in this system's ANSI code page"});
    EXPECT_FALSE(Contains(ansi.CallText(), "StartPlayer")) << ansi.CallText();
    // The message shows the lone surrogates as U+FFFD: UTF-8 to a pipe is always valid.
    EXPECT_TRUE(Contains(refused.err,
                         "a\xef\xbf\xbd"
                         "b\xef\xbf\xbd"))
        << refused.err;
}

// Not a terminal here: plain lines, one a second, and the context released at the end.
TEST(PlayerhostFake, WatchWritesPlainLinesToAPipe) {
    Fake fake;
    ULONGLONG begin = GetTickCount64();
    Result r = Host({FakePath(), "watch", "--count", "3"});
    ULONGLONG took = GetTickCount64() - begin;
    EXPECT_EQ(r.code, 0u) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    for (const std::string& l : lines) EXPECT_EQ(l.rfind("Fake Player: running yes, ", 0), 0u) << l;
    EXPECT_GE(took, 1900u);  // two waits between three lines
    EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");

    Result json = Host({"--json", "--count=2", FakePath(), "watch"});
    ASSERT_EQ(Lines(json.out).size(), 2u) << json.out;
    EXPECT_EQ(Lines(json.out)[1].rfind("{\"driver\":\"fake_driver\",\"player\":\"Fake Player\"", 0), 0u);
}

// ---- Ctrl+C ---------------------------------------------------------------------------------------

// The first Ctrl+C ends watch after the call it is in: the context released, exit 130. Against a call
// that never returns, the process ends by itself two seconds later, with 130 too.
TEST(PlayerhostInterrupt, CtrlCEndsWatchWithinTheBound) {
    struct Case {
        const char* slow;  // the export that takes a second
        const char* hang;  // the export that never returns
        bool released;
    };
    const Case cases[] = {
        {"GetPlaybackPos", "", true},
        {"isPaused", "", true},
        {"", "GetPlaybackPos", false},
    };
    for (const Case& c : cases) {
        const std::string in = *c.hang ? c.hang : c.slow;
        SCOPED_TRACE((*c.hang ? "hung in " : "slow in ") + in);
        Fake fake;
        fake.Set("FAKE_HANG", c.hang).Set("FAKE_SLOW", c.slow);
        HostProcess::Options options;
        options.console = true;
        options.timeoutMs = 20000;
        HostProcess host(HostPath(), {FakePath(), "watch"}, options);
        // In the call now.
        ASSERT_TRUE(WaitUntil([&] { return Contains(fake.CallText(), in); }, 10000));
        ULONGLONG begin = GetTickCount64();
        ASSERT_TRUE(host.Interrupt());
        Result r = host.Finish();
        ULONGLONG took = GetTickCount64() - begin;
        EXPECT_EQ(r.code, 130u) << r.err;
        EXPECT_LT(took, 6000u);
        if (*c.hang) {
            EXPECT_GE(took, 1500u);  // the grace given to the call
        }
        const std::vector<std::string> calls = fake.Calls();
        EXPECT_EQ(!calls.empty() && calls.back() == "DestroyPlayer", c.released) << fake.CallText();
        if (c.released) {
            EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;  // the status read whole, then no more
        }
    }
}

// A second Ctrl+C does not wait for the call.
TEST(PlayerhostInterrupt, SecondCtrlCEndsAtOnce) {
    Fake fake;
    fake.Set("FAKE_HANG", "GetPlaybackPos");
    HostProcess::Options options;
    options.console = true;
    options.timeoutMs = 20000;
    HostProcess host(HostPath(), {FakePath(), "watch"}, options);
    ASSERT_TRUE(WaitUntil([&] { return Contains(fake.CallText(), "GetPlaybackPos"); }, 10000));
    ULONGLONG begin = GetTickCount64();
    ASSERT_TRUE(host.Interrupt());
    Sleep(200);
    ASSERT_TRUE(host.Interrupt());
    Result r = host.Finish();
    EXPECT_EQ(r.code, 130u);
    EXPECT_LT(GetTickCount64() - begin, 1500u);
}

// ---- --format -----------------------------------------------------------------------------------

TEST(PlayerhostFormat, EveryPlaceholderAndBothBraces) {
    const char kAll[] =
        "{driver}|{player}|{exe}|{running}|{title}|{position}|{length}|{position_s}|"
        "{length_s}|{paused}|{volume}|{repeat}|{shuffle}";
    struct Case {
        std::vector<std::pair<std::string, std::string>> fake;
        std::string format;
        std::string line;
        DWORD code = 0;
    };
    const Case cases[] = {
        {{{"FAKE_POSITION", "3725"},
          {"FAKE_LENGTH", "-1"},
          {"FAKE_VOLUME", "-1"},
          {"FAKE_PAUSED", "1"},
          {"FAKE_REPEAT", "1"}},
         kAll,
         "fake_driver|Fake Player|fake.exe|yes|Fake Artist - Fake Song|62:05|-:--|3725|-1|yes|n/a|on|off"},
        {{{"FAKE_RUNNING", "0"},
          {"FAKE_POSITION", "-1"},
          {"FAKE_LENGTH", "59"},
          {"FAKE_VOLUME", "0"},
          {"FAKE_SHUFFLE", "1"},
          {"FAKE_TITLE", "a {b} }}"}},
         kAll,
         "fake_driver|Fake Player|fake.exe|no|n/a|n/a|n/a|n/a|n/a|n/a|n/a|n/a|n/a",
         1},
        {{{"FAKE_POSITION", "-1"},
          {"FAKE_LENGTH", "59"},
          {"FAKE_VOLUME", "0"},
          {"FAKE_SHUFFLE", "1"},
          {"FAKE_TITLE", "a {b} }}"}},
         kAll,
         "fake_driver|Fake Player|fake.exe|yes|a {b} }}|-:--|0:59|-1|59|no|0|off|on"},
        {{{"FAKE_FORM", "result"}}, "{repeat}/{shuffle}", "off/n/a"},
        {{}, "{{{title}}} {{}} }}{{", "{Fake Artist - Fake Song} {} }{"},
        {{}, "no placeholder at all", "no placeholder at all"},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Fake fake;
        for (const auto& [name, value] : c.fake) fake.Set(name, value);
        Result r = Host({FakePath(), "status", "--format", c.format});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.line + "\n");
    }
}

// A bad template stops the run before the driver is even loaded: nothing reaches the player.
TEST(PlayerhostFormat, BadTemplatesAreUsageErrorsBeforeAnyCall) {
    struct Case {
        const char* command;
        const char* format;
        const char* message;
    };
    const Case cases[] = {
        {"status", "{titel}", "unknown placeholder {titel}"},
        {"status", "{Title}", "unknown placeholder {Title}"},
        {"status", "{}", "unknown placeholder {}"},
        {"status", "{title {player}", "unknown placeholder {title {player}"},
        {"watch", "{title", "unclosed brace: {title"},
        {"status", "{{{title", "unclosed brace: {title"},
        {"play-pause", "{position}}", "a lone } at column 11"},
        {"list", "{driver} {title}", "list knows {driver}, {player}, {exe} and {running}, not {title}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.format);
        Fake fake;
        std::vector<std::string> args = {"--format", c.format, c.command};
        if (std::string(c.command) != "list") args.insert(args.begin() + 2, FakePath());
        Result r = Host(args);
        ExpectRefused(r, 2, {"playerhost: --format: ", c.message});
        EXPECT_EQ(r.err.rfind("playerhost: --format: ", 0), 0u) << r.err;
        EXPECT_EQ(fake.CallText(), "");
    }
    ExpectRefused(Host({"--json", "--format", "{title}", FakePath(), "status"}), 2, {"--json", "--format"});
}

// The title in the ANSI code page, through the A form, written as \u escapes of its UTF-8 form,
// reads back unchanged.
TEST(PlayerhostFormat, StatusJsonRoundTripsAnAnsiTitle) {
    const std::string title = "caf\xe9 \xc0 la \"carte\" \\ \x01\t\xa9";
    Fake fake;
    fake.Set("FAKE_TITLE", title).Set("FAKE_VOLUME", "-1").Set("FAKE_LENGTH", "-1");
    Result r = Host({"--json", FakePath("fake_ansi"), "status"});
    ASSERT_EQ(r.code, 0u) << r.err;
    for (char c : r.out) ASSERT_TRUE(c > 0 && c < 0x7f) << "not ASCII: " << r.out;
    EXPECT_TRUE(Contains(r.out, "caf\\u00e9")) << r.out;

    nlohmann::json j = nlohmann::json::parse(r.out);
    const std::wstring wide = WideOf(j.at("title").get<std::string>());
    char ansi[256] = {};
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi, sizeof ansi, nullptr,
                        nullptr);
    EXPECT_EQ(std::string(ansi), title);
    EXPECT_EQ(j.at("driver"), "fake_ansi");
    EXPECT_EQ(j.at("player"), "Fake Player");
    EXPECT_EQ(j.at("exe"), "fake.exe");
    EXPECT_EQ(j.at("running"), true);
    EXPECT_EQ(j.at("position"), 61);
    EXPECT_EQ(j.at("length"), -1);
    EXPECT_EQ(j.at("paused"), false);
    EXPECT_TRUE(j.at("volume").is_null());
    EXPECT_EQ(j.at("repeat"), false);
    EXPECT_EQ(j.at("shuffle"), false);
    EXPECT_EQ(j.size(), 11u);
}

// ---- Unicode ----------------------------------------------------------------------------------------

// A title outside every ANSI code page, through GetSongTitleW: whole in UTF-8 to a pipe, in JSON as
// escapes with the surrogate pair; through a driver of twenty exports it is what the A form gives.
TEST(PlayerhostUnicode, JapaneseTitleThroughStatusFormatAndJson) {
    Fake fake;
    fake.SetText("FAKE_TITLE", kJapanese);
    Result plain = Host({FakePath(), "status"});
    EXPECT_TRUE(Contains(plain.out, "title \"" + kJapanese + "\"")) << plain.out;
    Result tmpl = Host({"--format", "[{title}]", FakePath(), "status"});
    EXPECT_EQ(tmpl.out, "[" + kJapanese + "]\n");
    Result json = Host({"--json", FakePath(), "status"});
    EXPECT_TRUE(Contains(json.out, "\"title\":\"" + kJapaneseJson + "\"")) << json.out;
    EXPECT_EQ(nlohmann::json::parse(json.out).at("title"), kJapanese);

    Result ansi = Host({"--format", "{title}", FakePath("fake_ansi"), "status"});
    EXPECT_EQ(ansi.code, 0u);
    // An empty title would differ from the Japanese one too.
    ASSERT_GT(ansi.out.size(), 1u) << "the A form gave no title";
    EXPECT_NE(ansi.out, kJapanese + "\n");  // the code page's stand-ins, as the A form has always given
    EXPECT_TRUE(Contains(fake.CallText(), "GetSongTitle 1024\n"));
}

// On a console the title goes out through the console's Unicode output: the screen holds it whole.
TEST(PlayerhostUnicode, ConsoleShowsTheTitleWhole) {
    Fake fake;
    fake.SetText("FAKE_TITLE", kJapanese);
    HostProcess::Options options;
    options.console = true;
    options.pipes = false;
    options.timeoutMs = 20000;
    HostProcess host(HostPath(), {"--format", "<{title}>", FakePath(), "watch"}, options);
    std::wstring row;
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::vector<std::wstring> rows = host.ConsoleRows(1);
            row = rows.empty() ? L"" : rows[0];
            return row.find(L'>') != std::wstring::npos;
        },
        10000));
    EXPECT_EQ(Utf8Of(row), "<" + kJapanese + ">");
    host.Interrupt();
    EXPECT_EQ(host.Finish().code, 130u);
}

// ---- list and auto in a folder of their own -------------------------------------------------------

// A copy of playerhost.exe in a fresh folder (named outside the ANSI code page) with the stand-in
// driver, a driver of twenty exports, a DLL that lacks an export, an empty one and one of no driver
// family whose DllMain would leave a trace: what lies beside the host is what list and auto see.
class HostFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir_ = Utf8Of(temp) + "playerhost_\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0_\xe9\x9f\xb3_" +
               std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryW(WideOf(dir_).c_str(), nullptr);
        for (const auto& [from, to] : Files()) {
            const bool copied = from.empty()
                                    ? Touch(dir_ + to)
                                    : CopyFileW(WideOf(from).c_str(), WideOf(dir_ + to).c_str(), FALSE);
            ASSERT_TRUE(copied) << to;
        }
    }
    void TearDown() override {
        for (const auto& file : Files()) DeleteFileW(WideOf(dir_ + file.second).c_str());
        DeleteFileW(WideOf(dir_ + "foreign.dll.ran").c_str());
        RemoveDirectoryW(WideOf(dir_).c_str());
    }
    std::vector<std::pair<std::string, std::string>> Files() const {
        return {{HostPath(), "playerhost.exe"},       {FakePath(), "fake_driver.dll"},
                {FakePath("fake_ansi"), "old.dll"},   {FakePath("fake_partial"), "Almost.dll"},
                {FakePath("foreign"), "foreign.dll"}, {"", "Empty.dll"}};
    }
    static bool Touch(const std::string& path) {
        HANDLE f = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        return f != INVALID_HANDLE_VALUE && CloseHandle(f);
    }
    Result Run(const std::vector<std::string>& args) { return HostAt(dir_ + "playerhost.exe", args); }

    std::string dir_;
};

TEST_F(HostFolder, ListPassesOverWhatIsNotADriverWithoutRunningIt) {
    Fake fake;
    Result r = Run({"list"});
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out,
              "fake_driver.dll: Fake Player, fake.exe, running yes\n"
              "old.dll: Fake Player, fake.exe, running yes\n");
    EXPECT_EQ(r.err,
              "playerhost: list: skipped Almost.dll: not a player driver: 1 of the 20 exports is missing: "
              "GetVolume\n"
              "playerhost: list: skipped Empty.dll: an empty file, not a DLL\n"
              "playerhost: list: skipped foreign.dll: not a player driver: 20 of the 20 exports are missing: "
              "ClosePlayer, DestroyPlayer, Eject, GetEXE, GetPlaybackPos, GetPlayerName, GetPlayerOptions, "
              "GetSongTitle, GetTrackLen, GetVolume, InitPlayer, NextTrack, PlayPause, PrevTrack, "
              "SetPlayerOptions, SetVolume, StartPlayer, Stop, isPaused, isPlayerOpened\n");

    Result json = Run({"list", "--json"});
    EXPECT_EQ(json.code, 0u);
    nlohmann::json j = nlohmann::json::parse(Lines(json.out).at(0));
    EXPECT_EQ(
        j,
        nlohmann::json(
            {{"driver", "fake_driver"}, {"player", "Fake Player"}, {"exe", "fake.exe"}, {"running", true}}));
    EXPECT_EQ(json.out.rfind("{\"driver\":", 0), 0u) << json.out;

    Result line = Run({"--by-ordinal", "list", "--format", "{running} {{{driver}}} {exe}"});
    EXPECT_EQ(line.out, "yes {fake_driver} fake.exe\nyes {old} fake.exe\n");

    // Each driver is opened and released in turn, asked for its names and whether it runs.
    const std::string run = "InitPlayer\nGetPlayerName\nGetEXE\nisPlayerOpened\nDestroyPlayer\n";
    EXPECT_EQ(fake.CallText(), run + run + run + run + run + run);
    EXPECT_FALSE(Exists(dir_ + "foreign.dll.ran")) << "the foreign DLL's DllMain ran";
}

TEST_F(HostFolder, AutoTakesTheRunningDriverAndOnlyThat) {
    {
        Fake fake;
        Result r = Run({"auto", "play-pause", "--format", "{driver}: {paused}"});
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_EQ(r.out, "fake_driver: yes\n");
        EXPECT_TRUE(Contains(fake.CallText(), "PlayPause\n")) << fake.CallText();
        EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
    }
    {
        Fake fake;
        fake.Set("FAKE_RUNNING", "0");
        for (const char* command : {"status", "play-pause", "watch"}) {
            SCOPED_TRACE(command);
            Result r = Run({"auto", command});
            EXPECT_EQ(r.code, 1u);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "playerhost: auto: no player is running (asked fake_driver, old)\n");
        }
        EXPECT_FALSE(Contains(fake.CallText(), "PlayPause")) << fake.CallText();
    }
    EXPECT_FALSE(Exists(dir_ + "foreign.dll.ran")) << "the foreign DLL's DllMain ran";
}

// The driver's own path in any script: the folder's name is Cyrillic and Japanese.
TEST_F(HostFolder, DriverInAFolderNamedOutsideTheCodePage) {
    Fake fake;
    Result r = Run({dir_ + "fake_driver.dll", "status", "--format", "{driver} {running}"});
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_EQ(r.out, "fake_driver yes\n");
    ExpectRefused(Run({dir_ + "nosuch.dll", "status"}), 3, {"no driver at " + dir_ + "nosuch.dll"});
}

// Export directories that a reader trusting their counts and offsets would follow out of the image
// (and crash in list and auto): 0x80000001 names whose array's size wraps to 4 bytes in 32 bits, a
// function table outside the image, and one whose size wraps too. Damaged copies of the stand-in
// driver (tests/native/pe_variants.py), beside a copy of playerhost with the stand-in itself.
TEST(PlayerhostDamaged, ExportTablesOutsideTheImageAreRefusedByPath) {
    struct Case {
        const char* variant;
        const char* why;
    };
    const Case cases[] = {
        {"names-wrap", "has a damaged export table: its 2147483649 names at "},
        {"functions-outside",
         "has a damaged export table: its 22 functions at 0x7ffff000 lie outside the image"},
        {"functions-wrap", "has a damaged export table: its 1073741825 functions at "},
    };
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string dir =
        Utf8Of(temp) + "playerhost_damaged_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryW(WideOf(dir).c_str(), nullptr);
    std::vector<std::string> files = {"playerhost.exe", "fake_driver.dll"};
    ASSERT_TRUE(CopyFileW(WideOf(HostPath()).c_str(), WideOf(dir + files[0]).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(WideOf(FakePath()).c_str(), WideOf(dir + files[1]).c_str(), FALSE));
    std::string skipped;
    for (const Case& c : cases) {
        const std::string name = std::string("fake_driver-") + c.variant + ".dll";
        ASSERT_TRUE(
            CopyFileW(WideOf(FakeDir() + "\\damaged\\" + name).c_str(), WideOf(dir + name).c_str(), FALSE))
            << name;
        files.push_back(name);
    }
    const std::string host = dir + "playerhost.exe";
    Fake fake;
    // Every real driver is still listed and found; each damaged one is passed over with its reason.
    Result list = HostAt(host, {"list"}, 20000);
    EXPECT_EQ(list.code, 0u) << list.err;
    EXPECT_EQ(list.out, "fake_driver.dll: Fake Player, fake.exe, running yes\n");
    Result chosen = HostAt(host, {"auto", "status", "--format", "{driver}"}, 20000);
    EXPECT_EQ(chosen.code, 0u) << chosen.err;
    EXPECT_EQ(chosen.out, "fake_driver\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const std::string name = std::string("fake_driver-") + c.variant + ".dll";
        EXPECT_TRUE(Contains(list.err, "playerhost: list: skipped " + name + ": " + c.why)) << list.err;
        ExpectRefused(HostAt(host, {dir + name, "status"}, 20000), 3,
                      {"playerhost: " + dir + name + " " + c.why});
    }
    EXPECT_EQ(Lines(list.err).size(), 3u) << list.err;
    for (const std::string& f : files) DeleteFileW(WideOf(dir + f).c_str());
    RemoveDirectoryW(WideOf(dir).c_str());
}

// A valid DLL whose 200,000 function slots all name one forwarder of 800,000 bytes
// (tests/native/pe_variants.py --forwarders), beside a copy of playerhost with the stand-in driver.
// A reader that scanned each slot's string to its end would read 160 GB, a minute under Wine; list
// passes the DLL over as one of no driver family, at once. The bound catches that blow-up only.
TEST(PlayerhostDamaged, SlotsSharingOneLongForwarderAreReadQuickly) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string dir =
        Utf8Of(temp) + "playerhost_forwarders_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryW(WideOf(dir).c_str(), nullptr);
    const std::vector<std::pair<std::string, std::string>> files = {
        {HostPath(), "playerhost.exe"},
        {FakePath(), "fake_driver.dll"},
        {FakeDir() + "\\forwarders\\forwarders.dll", "forwarders.dll"}};
    for (const auto& [from, to] : files)
        ASSERT_TRUE(CopyFileW(WideOf(from).c_str(), WideOf(dir + to).c_str(), FALSE)) << to;
    Fake fake;
    const ULONGLONG start = GetTickCount64();
    Result list = HostAt(dir + "playerhost.exe", {"list"}, 120000);
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ(list.code, 0u) << list.err;
    EXPECT_EQ(list.out, "fake_driver.dll: Fake Player, fake.exe, running yes\n");
    EXPECT_TRUE(Contains(list.err,
                         "playerhost: list: skipped forwarders.dll: not a player driver: 20 of the 20 "
                         "exports are missing: "))
        << list.err;
    EXPECT_LT(took, 2000u) << "list took " << took << " ms";
    for (const auto& file : files) DeleteFileW(WideOf(dir + file.second).c_str());
    RemoveDirectoryW(WideOf(dir).c_str());
}

// A driver deeper than MAX_PATH is found, read, loaded and bound like any other.
TEST(PlayerhostUnicode, DriverBeyondMaxPath) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir =
        std::wstring(L"\\\\?\\") + temp + L"playerhost_long_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    std::vector<std::wstring> made = {dir};
    for (wchar_t c : {L'a', L'b', L'c'}) {
        dir += L"\\" + std::wstring(90, c);
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        made.push_back(dir);
    }
    const std::wstring dll = dir + L"\\fake_driver.dll";
    ASSERT_TRUE(CopyFileW(WideOf(FakePath()).c_str(), dll.c_str(), FALSE));
    const std::string path = Utf8Of(dll.substr(4));
    ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
    Fake fake;
    Result r = Host({path, "status", "--format", "{driver} {running}"});
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_EQ(r.out, "fake_driver yes\n");
    DeleteFileW(dll.c_str());
    for (auto d = made.rbegin(); d != made.rend(); ++d) RemoveDirectoryW(d->c_str());
}

}  // namespace
