#!/usr/bin/env python3
"""Compares what the downstream program printed with bmp2epd's own files, row by row:
    check_dump.py DUMP NAME=FILE... [--nm NM_OUTPUT]
Each NAME=FILE is a picture's planes as bmp2epd wrote them, or a layout as bmp2epd-layout wrote
it in one file; rows:NAME=FILE, planes read through their row functions alone. Lines may come in
any order of their rows. The program prints, for each row, a checksum of its grey and red bytes
read with the row functions, and of the same bytes put together from the pixel functions (for a
layout: of its one or two arrays' rows). With --nm, the avr-nm -S output of the firmware: every
array in flash, and at least one of them beyond the first 64 KiB, where only far reads reach
it."""
import re
import sys


def checksum(data):
    low = high = 0
    for byte in data:
        low = (low + byte) % 255
        high = (high + low) % 255
    return high << 8 | low


def rows_of(text, start, row_bytes, height):
    body = text[text.index("{", start) + 1:text.index("}", start)]
    data = [int(byte, 16) for byte in re.findall(r"0x([0-9A-F]{2})", body)]
    assert len(data) == row_bytes * height, (len(data), row_bytes, height)
    return [data[y * row_bytes:(y + 1) * row_bytes] for y in range(height)]


def macro(text, name):
    return int(re.search(r"#define " + name + r" +\(?(\d+)\)?", text).group(1))


def expected_lines(name, path, rows_only):
    text = open(path, newline="").read().replace("\r", "")
    if "Grey_2BPP" in text:
        height = macro(text, "HEIGHT_PIXELS")
        grey = rows_of(text, text.index("Grey_2BPP["), macro(text, "WIDTH_GREY_BYTES"), height)
        red = rows_of(text, text.index("Red_1BPP["), macro(text, "WIDTH_RED_BYTES"), height)
        if rows_only:
            return [f"{name} {y:04X} {checksum(g):04X} {checksum(r):04X} 0000 0000"
                    for y, (g, r) in enumerate(zip(grey, red))]
        return [f"{name} {y:04X} {checksum(g):04X} {checksum(r):04X} {checksum(g):04X} "
                f"{checksum(r):04X}" for y, (g, r) in enumerate(zip(grey, red))]
    heads = list(re.finditer(r"const unsigned char (\w+)_(?:black|red|grey)\[\] PROGMEM", text))
    upper = heads[0].group(1).upper()
    height = macro(text, upper + "_HEIGHT_PIXELS")
    row_bytes = macro(text, upper + "_WIDTH_BYTES")
    arrays = [rows_of(text, head.start(), row_bytes, height) for head in heads]
    second = arrays[1] if len(arrays) > 1 else [[]] * height
    return [f"{name} {y:04X} {checksum(a):04X} {checksum(b) if b else 0:04X} 0000 0000"
            for y, (a, b) in enumerate(zip(arrays[0], second))]


def main():
    args = sys.argv[1:]
    nm = None
    if "--nm" in args:
        nm = open(args[args.index("--nm") + 1]).read()
        del args[args.index("--nm"):args.index("--nm") + 2]
    dump = open(args[0], newline="").read().replace("\r", "").split("\n")
    if "END" not in dump:
        sys.exit(f"{args[0]}: the program did not finish")
    for reference in args[1:]:
        name, path = reference.split("=", 1)
        rows_only = name.startswith("rows:")
        name = name.removeprefix("rows:")
        expected = expected_lines(name, path, rows_only)
        # Rows read in another order are compared in the order of their rows.
        printed = sorted((line for line in dump if line.startswith(name + " ")),
                         key=lambda line: int(line.split()[1], 16))
        if printed != expected:
            wrong = next((i for i, (a, b) in enumerate(zip(printed, expected)) if a != b), None)
            where = f"row {wrong}: {printed[wrong]!r}, not {expected[wrong]!r}" if wrong is not None \
                else f"{len(printed)} rows, not {len(expected)}"
            sys.exit(f"{name}: what the program read is not what was written: {where}")
        print(f"{name}: {len(expected)} rows as written")
    if nm is not None:
        arrays = re.findall(r"^([0-9a-f]+) ([0-9a-f]+) (\w) "
                            r"(\w+_(?:grey_2bpp|red_1bpp|(?:bwr|bw|grey4)_(?:black|red|grey))(?:_\d+)?)$",
                            nm, re.M)
        if not arrays:
            sys.exit("no arrays in the firmware")
        for address, size, kind, name in arrays:
            if kind not in "Tt":
                sys.exit(f"{name} is not in flash")
        beyond = [name for address, size, kind, name in arrays if int(address, 16) >= 0x10000]
        if not beyond:
            sys.exit("no array lies beyond the first 64 KiB of flash")
        # The display libraries read a layout's whole arrays with near reads.
        for name in beyond:
            if re.search(r"_(?:bwr|bw|grey4)_(?:black|red|grey)$", name):
                sys.exit(f"{name} lies beyond the first 64 KiB, where the libraries cannot read it")
        print(f"in flash; beyond its first 64 KiB: {', '.join(beyond)}")


main()
