#!/usr/bin/env python3
"""Writes damaged copies of DLLs: export directories whose counts wrap in 32 bits, whose arrays or
functions lie outside the image, and files cut short. They seed the export reader's fuzz and stand
beside playerhost in its tests. With --forwarders, writes instead one valid DLL of the given DLL's
width whose function slots all name one long forwarder: a reader that scans each slot's string
anew takes their product in time.

Usage: pe_variants.py OUTDIR DLL...   (writes OUTDIR/<dll name>-<variant>.dll)
       pe_variants.py --forwarders OUT.DLL DLL [SLOTS LENGTH]   (200000 slots, 800000 bytes)
"""
import os
import struct
import sys


def fields(data):
    """File offsets of the export directory's fields, and the image's size."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    size_of_image = struct.unpack_from("<I", data, optional + 56)[0]
    directory_rva, directory_size = struct.unpack_from("<II", data, optional + (112 if magic == 0x20B else 96))
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + i * 40 + 8)
            if va <= rva < va + max(vsize, raw_size):
                return rva - va + raw
        raise ValueError(f"RVA {rva:#x} is in no section")

    d = offset(directory_rva)
    return {
        "pe": pe, "size_of_image": size_of_image, "directory": d, "directory_size_at":
        optional + (112 if magic == 0x20B else 96) + 4, "functions_count": d + 20, "names_count": d + 24,
        "functions": d + 28, "names": d + 32, "ordinals": d + 36,
        "first_function": offset(struct.unpack_from("<I", data, d + 28)[0]),
        "first_ordinal": offset(struct.unpack_from("<I", data, d + 36)[0]),
    }


def variants(data):
    f = fields(data)
    end = f["size_of_image"]

    def patched(*changes):
        out = bytearray(data)
        for at, fmt, value in changes:
            struct.pack_into(fmt, out, f[at] if isinstance(at, str) else at, value)
        return bytes(out)

    return {
        # 0x80000001 names: times 4 and times 2 wrap to 4 and 2 in 32 bits, at the image's end.
        "names-wrap": patched(("names_count", "<I", 0x80000001), ("names", "<I", end - 4),
                              ("ordinals", "<I", end - 2)),
        "functions-wrap": patched(("functions_count", "<I", 0x40000001), ("functions", "<I", end - 4)),
        "functions-outside": patched(("functions", "<I", 0x7FFFF000)),
        "names-outside": patched(("names", "<I", end + 0x1000)),
        "function-outside": patched(("first_function", "<I", 0x7FFFFFF0)),
        "ordinal-past": patched(("first_ordinal", "<H", 0xFFFF)),
        # Every function inside the directory: each is read as a forwarder's string.
        "all-forwarders": patched(("directory_size_at", "<I", 0xFFFFFFFF)),
        "header-outside": patched((0x3C, "<I", 0x7FFFFFF0)),
        "cut-directory": data[:f["directory"] + 20],
        "cut-half": data[:len(data) // 2],
        "cut-quarter": data[:len(data) // 4],
    }


def forwarders(model, slots, length):
    """A DLL of the model's machine whose export directory holds `slots` functions, every one the
    same forwarder string of `length` bytes with its terminator, and no names. Each section lies in
    the file at its RVA, so that the file read as it stands is the mapped image too."""
    pe = struct.unpack_from("<I", model, 0x3C)[0]
    machine = struct.unpack_from("<H", model, pe + 4)[0]
    wide = struct.unpack_from("<H", model, pe + 24)[0] == 0x20B
    page = 0x1000
    directory = page
    name = b"forwarders.dll\0"
    functions = directory + 40 + (len(name) + 3) // 4 * 4
    forwarder = functions + 4 * slots
    end = forwarder + length
    raw_size = (end - page + page - 1) // page * page
    text = b"other." + b"f" * (length - 7) + b"\0"

    out = bytearray(page + raw_size)
    out[0:2] = b"MZ"
    struct.pack_into("<I", out, 0x3C, 0x40)
    optional_size = 240 if wide else 224
    characteristics = 0x2022 if wide else 0x2102  # a DLL, an executable image, its width's flag
    struct.pack_into("<4sHHIIIHH", out, 0x40, b"PE\0\0", machine, 1, 0, 0, 0, optional_size, characteristics)
    o = 0x40 + 24
    struct.pack_into("<HBBIII", out, o, 0x20B if wide else 0x10B, 14, 0, 0, raw_size, 0)
    struct.pack_into("<II", out, o + 16, 0, page)  # no entry point; the base of code
    if wide:
        struct.pack_into("<Q", out, o + 24, 0x180000000)
    else:
        struct.pack_into("<II", out, o + 24, page, 0x10000000)  # the base of data; the image base
    struct.pack_into("<IIHHHHHHIIIIHH", out, o + 32, page, page, 6, 0, 0, 0, 6, 0, 0, page + raw_size, page,
                     0, 2, 0x140)  # alignments, versions, sizes, GUI, dynamic base and NX
    sizes = o + 72
    for i, value in enumerate((0x100000, 0x1000, 0x100000, 0x1000)):
        struct.pack_into("<Q" if wide else "<I", out, sizes + i * (8 if wide else 4), value)
    count = o + (108 if wide else 92)
    struct.pack_into("<III", out, count, 16, directory, end - directory)
    struct.pack_into("<8sIIIIIIHHI", out, o + optional_size, b".edata", end - page, page, raw_size, page, 0, 0,
                     0, 0, 0x40000040)  # initialized data, readable

    struct.pack_into("<IIHHIIIIIII", out, directory, 0, 0, 0, 0, directory + 40, 1, slots, 0, functions, 0, 0)
    out[directory + 40:directory + 40 + len(name)] = name
    struct.pack_into(f"<{slots}I", out, functions, *([forwarder] * slots))
    out[forwarder:end] = text
    return bytes(out)


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "--forwarders":
        with open(sys.argv[3], "rb") as f:
            model = f.read()
        slots, length = (int(n) for n in sys.argv[4:6]) if len(sys.argv) >= 6 else (200000, 800000)
        with open(sys.argv[2], "wb") as f:
            f.write(forwarders(model, slots, length))
        return
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        stem = os.path.splitext(os.path.basename(path))[0]
        for name, variant in variants(data).items():
            with open(os.path.join(out, f"{stem}-{name}.dll"), "wb") as f:
                f.write(variant)


main()
