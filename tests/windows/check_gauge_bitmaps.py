#!/usr/bin/python3
"""Reads every gauge file's resources as the simulator finds its bitmaps: the PE file's resource
directory, type BITMAP (2), each bitmap named by number. For every bitmap of the gauge in the
build's artwork manifest (every face, lit face and lamp image, which tests/art checks against the
gauges' elements and their design sizes) the file must hold a 24-bit uncompressed bitmap under that
id at that size, with pure black exactly where the gauge is transparent, and no other bitmap.

  check_gauge_bitmaps.py MANIFEST GAUGE.gau...
"""

import json
import os
import struct
import sys

RT_BITMAP = 2


class NotAGaugeFile(Exception):
    pass


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise NotAGaugeFile("no DOS header")
        pe = self.u32(0x3C)
        if d[pe:pe + 4] != b"PE\0\0":
            raise NotAGaugeFile("no PE signature")
        machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", d, pe + 4)
        if machine != 0x14C:
            raise NotAGaugeFile(f"machine {machine:#x} is not i386")
        optional = pe + 24
        if self.u16(optional) != 0x10B:
            raise NotAGaugeFile("not a 32-bit image")
        # Data directory 2 is the resource table: its RVA and size.
        self.resource_rva, self.resource_size = struct.unpack_from("<II", d, optional + 96 + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw_at = struct.unpack_from("<8sIIII", d, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"), rva, max(vsize, raw_size), raw_at))

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def offset(self, rva):
        for _, start, size, raw_at in self.sections:
            if start <= rva < start + size:
                return raw_at + rva - start
        raise NotAGaugeFile(f"RVA {rva:#x} lies in no section")

    def directory(self, at):
        """The entries of one resource directory table: (id or name, is a subdirectory, where)."""
        named, numbered = struct.unpack_from("<HH", self.data, at + 12)
        entries = []
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
            key = name if not name & 0x80000000 else f"name@{name & 0x7FFFFFFF:#x}"
            entries.append((key, bool(target & 0x80000000), target & 0x7FFFFFFF))
        return entries

    def bitmaps(self):
        """Every BITMAP resource by id: its bytes (the DIB, without a file header)."""
        if not self.resource_rva:
            return {}
        root = self.offset(self.resource_rva)
        out = {}
        for type_id, sub, at in self.directory(root):
            if type_id != RT_BITMAP or not sub:
                continue
            for res_id, sub2, at2 in self.directory(root + at):
                if not sub2:
                    raise NotAGaugeFile(f"bitmap {res_id} has no language table")
                languages = self.directory(root + at2)
                if len(languages) != 1:
                    raise NotAGaugeFile(f"bitmap {res_id} has {len(languages)} languages")
                _, _, leaf = languages[0]
                rva, size = struct.unpack_from("<II", self.data, root + leaf)
                start = self.offset(rva)
                out[res_id] = self.data[start:start + size]
        return out


def check_dib(dib, width, height, transparent):
    """What is wrong with one device-independent bitmap, or None."""
    if len(dib) < 40:
        return "is too short for a bitmap header"
    size, w, h, planes, bits, compression = struct.unpack_from("<IiiHHI", dib, 0)
    if size != 40 or planes != 1 or bits != 24 or compression != 0:
        return f"is not a 24-bit uncompressed bitmap (header {size}, planes {planes}, {bits} bits, compression {compression})"
    if (w, abs(h)) != (width, height):
        return f"is {w} x {abs(h)}, not {width} x {height}"
    row = (width * 3 + 3) // 4 * 4
    pixels = dib[40:40 + row * height]
    if len(pixels) != row * height:
        return "holds fewer pixels than its size"
    black = sum(1 for y in range(height) for x in range(width)
                if pixels[y * row + 3 * x:y * row + 3 * x + 3] == b"\0\0\0")
    if transparent and black != width * height:
        return f"should be all pure black (transparent), but {width * height - black} pixels are drawn"
    if not transparent and black:
        return f"has {black} pure black pixels, which the simulator would not draw"
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        manifest = json.load(f)["gauges"]
    faults = []
    files = sys.argv[2:]
    for path in files:
        gauge = os.path.splitext(os.path.basename(path))[0]
        try:
            found = PeFile(path).bitmaps()
        except (NotAGaugeFile, struct.error) as e:
            faults.append(f"{path}: {e}")
            continue
        if gauge not in manifest:
            faults.append(f"{path}: the artwork has no gauge '{gauge}'")
            continue
        wanted = {b["id"]: b for b in manifest[gauge]["bitmaps"]}
        for bid, b in sorted(wanted.items()):
            if bid not in found:
                faults.append(f"{path}: no bitmap {bid} ({b['what']})")
                continue
            fault = check_dib(found[bid], b["width"], b["height"], b["transparent"])
            if fault:
                faults.append(f"{path}: bitmap {bid} ({b['what']}) {fault}")
        for bid in sorted(set(found) - set(wanted), key=str):
            faults.append(f"{path}: bitmap {bid} is not in the artwork")
        print(f"{path}: {len(found)} bitmaps")
    if faults:
        print("gauge files whose bitmaps the simulator would not find as drawn:\n  " + "\n  ".join(faults),
              file=sys.stderr)
        return 1
    print(f"{len(files)} gauge files hold every bitmap of their artwork")
    return 0


if __name__ == "__main__":
    sys.exit(main())
