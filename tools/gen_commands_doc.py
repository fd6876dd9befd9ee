#!/usr/bin/env python3
"""Write docs/commands.md from share/gram.qzsyntax and the English theme names.

  tools/gen_commands_doc.py           rewrite docs/commands.md
  tools/gen_commands_doc.py --check   exit 1 when docs/commands.md is not up to date

Line N of the grammar describes command N:
  [result letter <==] name : theme : parameter list [// comment]
Theme names are string list 4 of share/en.lproj/language.xlf.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

from docpage import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GRAMMAR = os.path.join(ROOT, "share", "gram.qzsyntax")
STRINGS = os.path.join(ROOT, "share", "en.lproj", "language.xlf")
OUTPUT = os.path.join(ROOT, "docs", "commands.md")
XLIFF = "{urn:oasis:names:tc:xliff:document:1.2}"

KINDS = [  # letter, what the parameter accepts (also the result kind for the letters used there)
    ("L", "number (long integer or real)"),
    ("l", "number, as L"),
    ("R", "real"),
    ("a", "text"),
    ("S", "text (as a result)"),
    ("A", "text"),
    ("D", "date"),
    ("B", "boolean"),
    ("T", "time (also a document reference)"),
    ("o", "object"),
    ("j", "collection"),
    ("p", "picture"),
    ("U", "pointer"),
    ("e", "any expression, the undefined value included"),
    ("E", "any value but the undefined one"),
    ("V", "variable"),
    ("v", "variable or parameter of the running method"),
    ("$", "parameter of the running method"),
    ("C", "field"),
    ("Y", "variable or field"),
    ("y", "variable, field or parameter of the running method"),
    ("F", "table, or a field naming its table"),
    ("f", "table"),
    ("W", "table or field"),
    ("Z", "the rest of the call's tokens, not evaluated (a formula)"),
    ("X", "nothing: the end of the parameters"),
    ("*", "the operator `*`"),
]
OPERATORS = "`>` `<` `>=` `<=` `#` `&` `!` (the `|` operator) `=` `+-` `><` `%`"
RESULTS = {"L": "long integer", "R": "real", "a": "text", "S": "text", "A": "text", "D": "date",
           "B": "boolean", "T": "time", "o": "object", "j": "collection", "p": "picture",
           "U": "pointer", "E": "any value", "e": "any value"}


def parse_line(line):
    """The parts of one grammar line: (result letter or '', name, theme, parameters), or None."""
    line = line.split("//", 1)[0].strip()
    head = line.split(":", 1)[0]
    if not head.strip():
        return None
    m = re.match(r"\s*(\S)\s*<\s*=\s*=(.*)$", head)
    result, name = (m.group(1), m.group(2)) if m else ("", head)
    name = name.strip()
    if not name or name.startswith("@"):
        return None
    rest = line.split(":", 1)[1] if ":" in line else ""
    m = re.match(r"\s*(\d*)\s*(?::(.*))?$", rest)
    if not m:
        raise ValueError(f"cannot read theme and parameters of {line!r}")
    theme = int(m.group(1) or 0)
    params = (m.group(2) or "").strip()
    return result, name, theme, params


def read_list(path, number):
    """Item texts of string list NUMBER of an XLIFF file, by index."""
    items = {}
    for group in ET.parse(path).getroot().iter(XLIFF + "group"):
        if group.get("restype") == "x-STR#" and group.get("resname") == str(number):
            for unit in group.iter(XLIFF + "trans-unit"):
                items[int(unit.get("resname"))] = unit.findtext(XLIFF + "source") or ""
    return items


def cell(text):
    return text.replace("|", "\\|")


def render():
    with open(GRAMMAR, encoding="utf-8") as fh:
        lines = fh.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    themes = read_list(STRINGS, 4)
    commands = []
    for number, line in enumerate(lines, 1):
        parts = parse_line(line)
        if parts:
            commands.append((number, *parts))

    out = []
    out.append("# Built-in commands\n")
    out.append("Generated from `share/gram.qzsyntax` and the theme names of "
               "`share/en.lproj/language.xlf` by `tools/gen_commands_doc.py`; do not edit by hand.\n")
    out.append(f"{len(commands)} commands in {len({c[3] for c in commands})} themes. Command N is line N "
               "of the grammar; numbers without a line are not commands.\n")
    out.append("## Reading the parameter lists\n")
    out.append("Parameters are separated by `;`; `|` separates alternatives and binds tighter than `;`; "
               "`( )` groups; `{ }` is a group that may repeat any number of times, none included; "
               "a `'` after a letter makes that parameter optional. A list that starts with `X |` "
               "may be left out entirely, parentheses included.\n")
    out.append("| letter | parameter |")
    out.append("|---|---|")
    for letter, text in KINDS:
        out.append(f"| `{cell(letter)}` | {text} |")
    out.append(f"\nOperators written as parameters: {OPERATORS}. A form object is designated by "
               "`( * ; a ) | y`: the operator `*` followed by the object's name, or the variable or "
               "field the object shows.\n")
    out.append("## Commands by number\n")
    out.append("| number | name | theme | parameters | result |")
    out.append("|---:|---|---|---|---|")
    for number, result, name, theme, params in commands:
        theme_text = themes.get(theme, f"theme {theme}")
        params_text = f"`{cell(params)}`" if params else ""
        result_text = RESULTS.get(result, result)
        out.append(f"| {number} | `{name}` | {theme_text} | {params_text} | {result_text} |")
    out.append("\n## Commands by theme\n")
    by_theme = {}
    for number, result, name, theme, params in commands:
        by_theme.setdefault(theme, []).append(name)
    for theme in sorted(by_theme, key=lambda t: themes.get(t, "")):
        names = ", ".join(f"`{n}`" for n in sorted(by_theme[theme]))
        out.append(f"- **{themes.get(theme, f'theme {theme}')}** ({theme}): {names}")
    return "\n".join(out) + "\n"


def main(argv):
    return write_or_check(render(), OUTPUT, ROOT, "tools/gen_commands_doc.py", argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
