#include "child_process.h"

#include <thread>

std::string ReadAll(HANDLE file) {
    std::string text;
    char buffer[4096];
    DWORD n;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n) text.append(buffer, n);
    return text;
}

std::string WithoutCr(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != '\r') plain += c;
    return plain;
}

ChildRun RunChild(const std::string& commandLine, const char* workDir, DWORD timeoutMs, bool mergeErr) {
    ChildRun r;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return r;
    if (!mergeErr && !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return r;
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    if (errRead) SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = mergeErr ? outWrite : errWrite;
    PROCESS_INFORMATION process{};
    std::string line = commandLine;
    r.started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, workDir, &startup, &process);
    // Only the child holds the write ends now, so that the reads end when it does.
    CloseHandle(outWrite);
    if (errWrite) CloseHandle(errWrite);
    if (r.started) {
        std::thread errReader;
        if (errRead) errReader = std::thread([&] { r.err = ReadAll(errRead); });
        r.out = ReadAll(outRead);
        if (errReader.joinable()) errReader.join();
        r.ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
        if (!r.ended) TerminateProcess(process.hProcess, 99);
        GetExitCodeProcess(process.hProcess, &r.code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(outRead);
    if (errRead) CloseHandle(errRead);
    return r;
}
