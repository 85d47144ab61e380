#!/usr/bin/env python3
"""Checks the oldest Windows that the release's front page states for each shipped program against
the program's PE header: its OS and subsystem versions must both be the version the page gives, the
page's number must be that of the Windows it names, and the image version is the release's major.minor.

Usage: check_windows_version.py PAGE DIST ARCH VERSION DRIVER...
  PAGE     the front page (docs/release/README.md)
  DIST     the build's dist directory, which holds the drivers, playerhost.exe and simplayer.exe
  ARCH     win32 or win64, the zip whose rows apply
  VERSION  the project version
"""
import os
import re
import struct
import sys

# The versions of the Windows the page may name, the oldest of each number first.
WINDOWS = {
    "Windows XP Professional x64 Edition": (5, 2),
    "Windows Server 2003": (5, 2),
    "Windows XP": (5, 1),
    "Windows Vista": (6, 0),
    "Windows 7": (6, 1),
    "Windows 8": (6, 2),
    "Windows 10": (10, 0),
}


def page_rows(page):
    """The rows of the table under '## Which Windows': what they name, the Windows and its number."""
    section = re.search(r"^## Which Windows\n(.*?)(?=^## |\Z)", page, re.S | re.M)
    if not section:
        sys.exit("check_windows_version: the page has no section '## Which Windows'")
    rows = []
    for line in section.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 2 or cells[0] in ("Files", "---"):
            continue
        stated = re.search(r"\((\d+)\.(\d+)\)$", cells[1])
        if not stated:
            sys.exit(f"check_windows_version: no version number at the end of the row: {line}")
        rows.append((cells[0], cells[1], (int(stated.group(1)), int(stated.group(2)))))
    return rows


def pe_versions(path):
    with open(path, "rb") as f:
        data = f.read()
    nt = struct.unpack_from("<I", data, 0x3C)[0]
    optional = nt + 24
    os_version = struct.unpack_from("<HH", data, optional + 40)
    image = struct.unpack_from("<HH", data, optional + 44)
    subsystem = struct.unpack_from("<HH", data, optional + 48)
    return os_version, subsystem, image


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    page_path, dist, arch, version = sys.argv[1:5]
    drivers = sys.argv[5:]
    with open(page_path, encoding="utf-8") as f:
        rows = page_rows(f.read())
    major, minor = (int(part) for part in version.split(".")[:2])
    faults, checked = [], set()
    for what, windows, number in rows:
        # The oldest Windows that the row names comes first and must carry the row's number.
        names = [(windows.find(name), -len(name), name) for name in WINDOWS if name in windows]
        if not names or WINDOWS[min(names)[2]] != number:
            faults.append(f"'{what}': {windows} does not name a Windows of version {number[0]}.{number[1]}")
        if what.startswith("the drivers in "):
            if what != f"the drivers in `{arch}`":
                continue
            files = [f"{driver}.dll" for driver in drivers]
        else:
            files = [re.sub(r"^`bin\\(.*)`$", r"\1", what)]
        for name in files:
            path = os.path.join(dist, name)
            if not os.path.isfile(path):
                faults.append(f"'{what}': {name} is not in {dist}")
                continue
            checked.add(name)
            os_version, subsystem, image = pe_versions(path)
            for field, value in (("OS version", os_version), ("subsystem version", subsystem)):
                if value != number:
                    faults.append(f"{name}: {field} {value[0]}.{value[1]}, "
                                  f"the page says {number[0]}.{number[1]}")
            if image != (major, minor):
                faults.append(f"{name}: image version {image[0]}.{image[1]}, the release is {major}.{minor}")
    shipped = {f"{driver}.dll" for driver in drivers} | {
        name for name in os.listdir(dist) if name.endswith(".exe")}
    for name in sorted(shipped - checked):
        faults.append(f"{name}: the page states no Windows for it")
    for fault in faults:
        print(f"check_windows_version: {fault}", file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"check_windows_version: {len(checked)} files carry the versions that the page states")


main()
