// The child of the runner's test: the first argument says what to do.
//   args   each further argument on a line of its own, in brackets, in UTF-8
//   cwd    the working directory, in UTF-8
//   both   a line to stdout, one to stderr, one to stdout again, in that order; exit code 7
//   flood  a MiB to stdout and a MiB to stderr, more than either pipe holds
//   hang   a line to stdout, then never ends
#include <windows.h>

#include <cstdio>
#include <string>

#include "child_process.h"

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"args") {
        for (int i = 2; i < argc; ++i) std::printf("[%s]\n", Utf8Of(argv[i]).c_str());
        return 0;
    }
    if (mode == L"cwd") {
        wchar_t dir[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, dir);
        std::printf("%s\n", Utf8Of(dir).c_str());
        return 0;
    }
    if (mode == L"both") {
        // Flushed line by line, so that the order written is the order the pipes see.
        std::fputs("out 1\n", stdout);
        std::fflush(stdout);
        std::fputs("err\n", stderr);
        std::fflush(stderr);
        std::fputs("out 2\n", stdout);
        std::fflush(stdout);
        return 7;
    }
    if (mode == L"flood") {
        const std::string block(1 << 20, 'x');
        std::fwrite(block.data(), 1, block.size(), stdout);
        std::fwrite(block.data(), 1, block.size(), stderr);
        return 0;
    }
    if (mode == L"hang") {
        std::fputs("waiting\n", stdout);
        std::fflush(stdout);
        Sleep(INFINITE);
    }
    return 2;
}
