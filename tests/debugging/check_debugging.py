#!/usr/bin/env python3
"""Follows docs/debugging.md against a real crash: a test host faults inside the stand-in driver whose
title copy overruns its buffer, and the page's commands, run as written with the values of that crash
report, must resolve the fault through the driver's debug file to the copy's function and line.

Usage: check_debugging.py PAGE CRASH_HOST DRIVER DEBUG_FILE SOURCE ARCH WORK
  PAGE        docs/debugging.md
  CRASH_HOST  the test host (run under Wine), DRIVER the stripped test driver, DEBUG_FILE its debug file
  SOURCE      the driver's source, in which the faulting line is the copy's terminator
  ARCH        win32 or win64
  WORK        a scratch folder, laid out as the unpacked symbols zip
"""
import os
import re
import shutil
import subprocess
import sys

FAULT_LINE = "    buffer[n] = 0;"
failures = []


def fail(message):
    failures.append(message)
    print(f"FAIL {message}")


def blocks(page):
    """The page's code blocks, by the heading they stand under."""
    found, heading = {}, ""
    for part in re.split(r"(```[a-z]*\n.*?```)", page, flags=re.S):
        if part.startswith("```"):
            found.setdefault(heading, []).append(part.split("\n", 1)[1][:-3])
        else:
            for line in part.splitlines():
                if line.startswith("## "):
                    heading = line[3:]
    return found


def masked(text):
    return re.sub(r"\+ ?\d+", "+N", re.sub(r"0x[0-9a-f]+", "0xN", re.sub(r"(:|Line )\d+", r"\1N", text)))


def bash(script, cwd):
    result = subprocess.run(["bash", "-euc", script], cwd=cwd, capture_output=True, text=True, check=False)
    if result.returncode:
        fail(f"the page's commands failed:\n{script}{result.stdout}{result.stderr}")
    return result.stdout


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    page_path, host, driver, debug_file, source, arch, work = sys.argv[1:]
    with open(page_path, encoding="utf-8") as f:
        page = blocks(f.read())
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if lines.count(FAULT_LINE) != 1:
        sys.exit(f"check_debugging: {source} has not exactly one line '{FAULT_LINE.strip()}'")
    line = lines.index(FAULT_LINE) + 1
    source_name = "tests/detectors/" + os.path.basename(source)

    # The crash and its report, in both forms.
    crash = subprocess.run(["wine", host, driver], capture_output=True, text=True, check=False, timeout=120)
    report = crash.stdout.replace("\r", "")
    print(report, end="")
    by_offset = re.search(r"exception c0000005 in (\S+)\+(0x[0-9a-f]+)\n", report)
    by_address = re.search(r"at (0x[0-9a-f]+), (\S+) loaded at (0x[0-9a-f]+)\n", report)
    if crash.returncode != 3 or not by_offset or not by_address:
        sys.exit(f"check_debugging: the test host gave no crash report (exit code {crash.returncode})\n"
                 f"{report}{crash.stderr}")
    module, offset = by_offset.groups()
    address, base = by_address.group(1), by_address.group(3)

    # The symbols folder and the release's bin/, as unpacked.
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, arch))
    os.makedirs(os.path.join(work, "release", "bin"))
    shutil.copy(debug_file, os.path.join(work, arch, module + ".debug"))
    shutil.copy(driver, os.path.join(work, "release", "bin", module))

    def as_written(text):
        """A block as the page writes it, for this width as the page says."""
        if arch == "win64":
            text = text.replace("win32/", "win64/").replace("i686-w64-mingw32-", "x86_64-w64-mingw32-")
        return text

    try:
        match_block = page["The symbols"][1]
        to_address = page["From the crash report to an address"]
        resolve = page["addr2line"][0] + 'echo "--- gdb"\n' + page["gdb"][0]
        addr2line_shown, gdb_shown = page["addr2line"][1], page["gdb"][1]
    except (KeyError, IndexError):
        sys.exit("check_debugging: the page lacks one of its sections or commands")

    # The build ids.
    shown = bash('release=release\n' + as_written(match_block.replace("grebe.dll", module)), work)
    ids = re.findall(r"RSDS signature ([0-9a-f]+)", shown)
    if len(ids) != 2 or ids[0] != ids[1]:
        fail(f"the build ids of {module} and its debug file differ or are missing:\n{shown}")

    # From each form of the report, through addr2line and gdb.
    from_offset = re.sub(r"module=\S+ offset=\S+", f"module={module} offset={offset}", to_address[0])
    from_address = re.sub(r"module=\S+ address=\S+ base=\S+",
                          f"module={module} address={address} base={base}", to_address[1])
    for form, values in (("module+offset", from_offset), ("address and base", from_address)):
        output = bash(as_written(values + to_address[2] + resolve), work)
        resolved, _, gdb = output.partition("--- gdb\n")
        chain = resolved.splitlines()
        print(f"{form}:\n{output}", end="")
        if len(chain) < 4 or not chain[0].startswith("CopyTitle<char>") or \
                chain[1] != f"./{source_name}:{line}" or not chain[2].startswith("GetSongTitle"):
            fail(f"{form}: addr2line does not give CopyTitle<char> at {source_name}:{line} inlined in "
                 f"GetSongTitle:\n{resolved}")
        if f'Line {line} of "{source_name}"' not in gdb or not re.search(
                r"^GetSongTitle\S*( \+ \d+)? in section \.text", gdb, re.M):
            fail(f"{form}: gdb does not give line {line} of {source_name} in GetSongTitle:\n{gdb}")
        # What the page shows is this crash of the 32-bit stand-in: the same lines, but for the
        # addresses and line numbers, which move with any change of the stand-in.
        if arch == "win32" and form == "module+offset":
            for tool, got, shown_there in (("addr2line", resolved, addr2line_shown), ("gdb", gdb, gdb_shown)):
                if masked(got) != masked(shown_there):
                    fail(f"{tool} printed\n{got}but the page shows\n{shown_there}")
    if failures:
        sys.exit(1)
    print(f"check_debugging: {module}+{offset} resolves to {source_name}:{line} as the page says")


main()
