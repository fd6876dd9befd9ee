#!/usr/bin/env python3
"""Write docs/constants.md from the constant themes of share/en.lproj/constants.xlf.

  tools/gen_constants_doc.py           rewrite docs/constants.md
  tools/gen_constants_doc.py --check   exit 1 when docs/constants.md is not up to date

Each group of restype "x-QzK#" is one theme (zq:groupID its number, zq:groupName the key of
its display name in the group "constant_themes"); each trans-unit one constant ("target" its
name, zq:value its value with a ":L" type suffix).
"""
import os
import sys
import xml.etree.ElementTree as ET

from docpage import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONSTANTS = os.path.join(ROOT, "share", "en.lproj", "constants.xlf")
OUTPUT = os.path.join(ROOT, "docs", "constants.md")
XLIFF = "{urn:oasis:names:tc:xliff:document:1.2}"
ZQ = "{urn:qz:constants}"


def value_text(value):
    """The value as methods see it: the text before a one-letter type suffix."""
    if len(value) >= 2 and value[-2] == ":":
        return value[:-2]
    return value


def read_themes():
    """[(number, display name, note, [(index, name, value)])] in file order."""
    root = ET.parse(CONSTANTS).getroot()
    names = {}
    for group in root.iter(XLIFF + "group"):
        if group.get("resname") == "constant_themes":
            for unit in group.iter(XLIFF + "trans-unit"):
                names[unit.get("resname")] = unit.find(XLIFF + "source").text
    themes = []
    for group in root.iter(XLIFF + "group"):
        if group.get("restype") != "x-QzK#":
            continue
        note = group.find(XLIFF + "note")
        constants = []
        index = 0
        for unit in group.iter(XLIFF + "trans-unit"):
            index += 1
            constants.append((index, unit.get("target"), value_text(unit.get(ZQ + "value", ""))))
        key = group.get(ZQ + "groupName")
        themes.append((int(group.get(ZQ + "groupID")), names.get(key, key), note.text if note is not None else "", constants))
    return themes


def render():
    themes = read_themes()
    count = sum(len(t[3]) for t in themes)
    lines = [
        "# Constants",
        "",
        "Generated from `share/en.lproj/constants.xlf` by `tools/gen_constants_doc.py`; do not edit by hand.",
        "",
        f"{count} constants in {len(themes)} themes. A method names a value by its constant; stored code keeps the theme number and the index, so both never change.",
        "",
    ]
    for number, name, note, constants in themes:
        lines += [f"## {name} (theme {number})", ""]
        if note:
            lines += [note.split(": ", 1)[-1][0].upper() + note.split(": ", 1)[-1][1:], ""]
        lines += ["| index | constant | value |", "|---|---|---|"]
        lines += [f"| {index} | `{cname}` | {value} |" for index, cname, value in constants]
        lines.append("")
    return "\n".join(lines)


def main(argv):
    return write_or_check(render(), OUTPUT, ROOT, "tools/gen_constants_doc.py", argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
