#!/usr/bin/env python3
"""Writes damaged copies of DLLs: export directories whose counts wrap in 32 bits, whose arrays or
functions lie outside the image, and files cut short. They seed the export reader's fuzz and stand
beside playerhost in its tests.

Usage: pe_variants.py OUTDIR DLL...   (writes OUTDIR/<dll name>-<variant>.dll)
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


def main():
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
