#!/usr/bin/env python3
"""Compares the rows that an example firmware printed with bmp2epd's own files, byte for byte:
    check_rows.py OUTPUT RUNS PREFIX=FILE...
OUTPUT is what the firmware's runs printed, under simavr (whose UART text is green, broken into
lines, each line feed a ".") or elsewhere; RUNS, how many runs it holds. Each PREFIX=FILE is a
picture's planes as bmp2epd wrote them, printed as PREFIX_grey and PREFIX_red, or a layout as
bmp2epd-layout wrote it in one file, whose arrays are printed by their names. Every row of every
array must be printed RUNS times, as the file holds it, and each run must end."""
import re
import sys


def printed_lines(text):
    # simavr's green pieces run on into each other; the text between them is its own.
    pieces = []
    at = 0
    for green in re.finditer(r"\x1b\[32m([^\x1b]*)\x1b\[0m", text):
        between = text[at:green.start()]
        if between.strip():
            pieces.append("\n" + between + "\n")
        pieces.append(green.group(1).replace("\n", "").replace(".", "\n"))
        at = green.end()
    pieces.append("\n" + text[at:])
    lines = "".join(pieces).replace("\r", "").split("\n")
    return [line.strip() for line in lines if line.strip()]


def macro(text, name):
    return int(re.search(r"#define " + name + r" +\(?(\d+)\)?", text).group(1))


def rows(text, array, row_bytes, height):
    start = text.index("{", text.index(array + "["))
    body = text[start + 1:text.index("}", start)]
    data = [int(byte, 16) for byte in re.findall(r"0x([0-9A-F]{2})", body)]
    assert len(data) == row_bytes * height, (array, len(data), row_bytes, height)
    return [bytes(data[y * row_bytes:(y + 1) * row_bytes]).hex().upper() for y in range(height)]


def arrays_of(prefix, path):
    text = open(path, newline="").read().replace("\r", "")
    if "Grey_2BPP" in text:
        height = macro(text, "HEIGHT_PIXELS")
        return {prefix + "_grey": rows(text, "Grey_2BPP", macro(text, "WIDTH_GREY_BYTES"), height),
                prefix + "_red": rows(text, "Red_1BPP", macro(text, "WIDTH_RED_BYTES"), height)}
    upper = prefix.upper()
    height = macro(text, upper + "_HEIGHT_PIXELS")
    row_bytes = macro(text, upper + "_WIDTH_BYTES")
    names = re.findall(r"const unsigned char (" + prefix + r"_(?:black|red|grey))\[\]", text)
    return {name: rows(text, name, row_bytes, height) for name in names}


def main():
    output, runs, references = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    lines = printed_lines(open(output, errors="replace").read())
    if lines.count("END") != runs:
        sys.exit(f"{output}: {lines.count('END')} runs ended, not {runs}")
    expected = {}
    for reference in references:
        prefix, path = reference.split("=", 1)
        for name, array_rows in arrays_of(prefix, path).items():
            for y, row in enumerate(array_rows):
                expected[f"{name} {y} {row}"] = 0
    for line in lines:
        if line in expected:
            expected[line] += 1
        elif re.match(r"^\w+ \d+ [0-9A-F]*$", line):
            sys.exit(f"{output}: a row that bmp2epd did not write: {line[:120]}")
    wrong = [line for line, count in expected.items() if count != runs]
    if wrong:
        sys.exit(f"{output}: printed {expected[wrong[0]]} times, not {runs}: {wrong[0][:120]}")
    print(f"{len(expected)} rows, each printed as bmp2epd wrote it, in {runs} runs")


main()
