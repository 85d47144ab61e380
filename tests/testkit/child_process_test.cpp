// The kit's child-process runner against a real child: every argument arrives as given, the working
// directory is the one asked for, standard error is kept apart or merged in the order written, both
// pipes are read while the child writes, and the result says whether it started and ended.
#include "child_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "paths.h"

namespace {

std::string Echo() {
    return BuildPath("tests/testkit/child_echo.exe");
}

TEST(ChildProcess, EveryArgumentArrivesAsGiven) {
    // What the runtime's parser treats specially: spaces, the empty word, quotes, backslashes before
    // a quote and at the end; and text outside any code page.
    const std::vector<std::string> words = {"plain",
                                            "two words",
                                            "",
                                            "a\"b",
                                            "\"",
                                            "end\\",
                                            "two\\\\",
                                            "x\\\"y",
                                            "a\\b\\\\\"",
                                            "tab\tand space ",
                                            "\xe6\x97\xa5\xe6\x9c\xac \xd0\xbf"};
    std::vector<std::string> args = {"args"};
    args.insert(args.end(), words.begin(), words.end());
    std::string expected;
    for (const std::string& w : words) expected += "[" + w + "]\n";
    ChildRun r = RunChild(Echo(), args);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(WithoutCr(r.out), expected);
}

TEST(ChildProcess, RunsInTheWorkingDirectoryAskedFor) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string dir =
        Utf8Of(temp) + "child_process_\xe9\x9f\xb3_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(WideOf(dir).c_str(), nullptr));
    wchar_t own[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, own);
    struct Case {
        std::string asked, shown;
    };
    const Case cases[] = {{dir, dir}, {"", Utf8Of(own)}};
    for (const Case& c : cases) {
        ChildProcess::Options options;
        options.workDir = c.asked;
        ChildRun r = RunChild(Echo(), {"cwd"}, options);
        EXPECT_EQ(WithoutCr(r.out), c.shown + "\n") << c.asked;
    }
    RemoveDirectoryW(WideOf(dir).c_str());
}

TEST(ChildProcess, StandardErrorApartOrMergedInOrder) {
    ChildRun apart = RunChild(Echo(), {"both"});
    EXPECT_EQ(apart.code, 7u);
    EXPECT_EQ(apart.out, "out 1\r\nout 2\r\n");  // byte for byte, the runtime's CR LF kept
    EXPECT_EQ(apart.err, "err\r\n");

    ChildProcess::Options options;
    options.mergeErr = true;
    ChildRun merged = RunChild(Echo(), {"both"}, options);
    EXPECT_EQ(merged.code, 7u);
    EXPECT_EQ(merged.out, "out 1\r\nerr\r\nout 2\r\n");
    EXPECT_EQ(merged.err, "");
}

// A child that fills one pipe while the other is waited on would never end.
TEST(ChildProcess, BothPipesAreReadWhileItWrites) {
    ChildProcess::Options options;
    options.timeoutMs = 20000;
    ChildRun r = RunChild(Echo(), {"flood"}, options);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out.size(), 1u << 20);
    EXPECT_EQ(r.err.size(), 1u << 20);
}

TEST(ChildProcess, TheResultSaysWhetherItStartedAndEnded) {
    struct Case {
        std::string exe, mode;
        bool started, ended;
        DWORD code;
        const char* out;
    };
    const Case cases[] = {
        {Echo(), "both", true, true, 7, "out 1\r\nout 2\r\n"},
        // Ended at the time-out, with what it wrote before it hung.
        {Echo(), "hang", true, false, 99, "waiting\r\n"},
        {BuildPath("tests/testkit/no_such_program.exe"), "both", false, false, 0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe + " " + c.mode);
        ChildProcess::Options options;
        options.timeoutMs = 2000;
        ChildProcess child(c.exe, {c.mode}, options);
        EXPECT_EQ(child.started(), c.started);
        ChildRun r = child.Finish();
        EXPECT_EQ(r.started, c.started);
        EXPECT_EQ(r.ended, c.ended);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(child.ExitCode(), static_cast<DWORD>(STILL_ACTIVE));
    }
}

}  // namespace
