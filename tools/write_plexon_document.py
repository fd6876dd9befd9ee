#!/usr/bin/env python3
"""Writes documents of the older spreadsheet plug-in, field by field, in either byte order.

    write_plexon_document.py OUT [--little] [--damaged KIND] [--cells N] [--formulas N]
    write_plexon_document.py --list-damaged

The sample document holds every record kind: properties, columns and rows with titles, value,
variable, field, control and formula cells (formulas given in a small expression syntax and
written as token and tree areas), names, lookup tables, edges, styles, pictures, print records
and settings, and tagged blocks. --cells N adds N value cells and --formulas N formula cells
(a large document for measuring). --damaged writes a variant a reader must survive.

Expression syntax: numbers, "texts", references A1 or $A$1 (relative to the formula's cell
unless marked with $), ranges A1:A3, operators + - * / ^ = <> < > <= >= & | \\ (modulo),
unary -, parentheses, and old functions Name(arg; arg). If(c; a; b) writes its branches in
the tree's If layout. FORMULAS lists the sample formulas with the value the document stores.
"""

import argparse
import re
import struct
import sys

CODES = {
    "POWR": 0x504F5752, "DYNR": 0x44594E52, "COLB": 0x434F4C42, "ROWB": 0x524F5742,
    "HSPI": 0x48535049, "VSPI": 0x56535049, "FSPI": 0x46535049, "PRFS": 0x50524653,
    "EMPT": 0x454D5054, "FILD": 0x46494C44, "FORM": 0x464F524D, "PVCC": 0x50564343,
    "VAR4": 0x56415234, "VVAL": 0x5656414C, "DYNA": 0x44594E41, "DYNF": 0x44594E46,
    "DYNK": 0x44594E4B, "XPRI": 0x58505249, "UPRI": 0x55505249, "MPRI": 0x4D505249,
    "WPRI": 0x57505249, "4OBJ": 0x344F424A,
}

OLD_FUNCTIONS = ["If", "And", "Or", "True", "False", "Not", "Empty", "String", "SubString",
                 "Length", "CurrentDate", "AddToDate", "CurrentTime", "Min", "Max", "Average",
                 "Sum", "Count", "Variance", "StdDeviation", "Random", "Abs", "Rounding",
                 "SquareRoot", "Log", "Exp", "Pi", "Sin", "Cos", "Tan", "ArcSin", "ArcCos",
                 "ArcTan", "Area", "Type", "Find", "FindCell", "Column", "Row", "Cell", "Range",
                 "EvalQz", "CVSimple", "CVCompound", "FVSimple", "FVCompound", "PeriodNumber1",
                 "PeriodNumber2", "Rate1", "Rate2", "MonthlyValue"]

OPERATORS = {"=": 514, "<>": 515, ">": 516, "<": 517, ">=": 518, "<=": 519, "+": 520, "-": 521,
             "|": 522, "^": 523, "*": 524, "/": 525, "\\": 527, "&": 528}
LEVELS = [["=", "<>", ">", "<", ">=", "<="], ["+", "-", "|"], ["*", "/", "\\", "&"], ["^"]]

# Sample formula cells: (column, row, expression, stored value). Values cells: A1..A3, B1.
FORMULAS = [
    (3, 1, "Sum(A1:A3)", 6.0),
    (3, 2, "A1+A2*A3", 7.0),
    (3, 3, "(A1+A2)*A3", 9.0),
    (3, 4, "A3-(A2-A1)", 2.0),
    (3, 5, "If(A1>0; A2; A3)", 2.0),
    (3, 6, "Rounding(A3/A2; 1)", 1.5),
    (3, 7, "A3\\A2", 1.0),
    (3, 8, "-A1*A3", -3.0),
    (3, 9, "SquareRoot(A2*8)", 4.0),
    (3, 10, "Average(A1:A3)+Abs(0-A3)", 5.0),
    (3, 11, "Length(B1)*A2", 8.0),
    (3, 12, "If(And(A1>0; A2<3); A3; 0)", 3.0),
    (3, 13, "If(Or(A1>5; Not(A2=2)); 1; A3^2)", 9.0),
]


class Out:
    def __init__(self, big):
        self.big = big
        self.data = bytearray()

    def pack(self, fmt, *values):
        self.data += struct.pack((">" if self.big else "<") + fmt, *values)
        return self

    def u8(self, v): return self.pack("B", v & 0xFF)
    def word(self, v): return self.pack("H", v & 0xFFFF)
    def long(self, v): return self.pack("I", v & 0xFFFFFFFF)
    def long8(self, v): return self.pack("Q", v & 0xFFFFFFFFFFFFFFFF)
    def real(self, v): return self.pack("d", v)
    def code(self, c): return self.long(CODES.get(c) or struct.unpack(">I", c.encode("ascii"))[0])
    def raw(self, b):
        self.data += b
        return self

    def text(self, s, length=None):
        raw = s.encode("mac_roman")
        n = len(raw) if length is None else length
        self.long(n)
        if n > 0:
            self.long(0).raw(raw).u8(0)
        return self

    def fixed_text(self, s, units):
        """A fixed text: the character count, the characters, zeros up to the block's units."""
        self.word(len(s))
        for ch in s:
            self.word(ord(ch))
        for _ in range(units - 1 - len(s)):
            self.word(0)
        return self

    def pos(self): return len(self.data)

    def patch_long(self, at, v):
        self.data[at:at + 4] = struct.pack((">" if self.big else "<") + "I", v & 0xFFFFFFFF)


def column_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n


class FormulaWriter:
    """Parses an expression and writes the token area (written order) and tree (postfix)."""

    TOKEN = re.compile(r'\s*(?:(\d+\.\d*|\d+)|("[^"]*")|(\$?[A-Z]+\$?\d+(?::\$?[A-Z]+\$?\d+)?)'
                       r'|([A-Za-z][A-Za-z0-9]*)\s*\(|(<>|>=|<=|[-+*/^=<>&|\\();]))')

    def __init__(self, big, column, row):
        self.big, self.column, self.row = big, column, row
        self.units = []  # token area as (format, value) pieces counted in 16-bit units
        self.tokens = Out(big)

    def here(self):
        return len(self.tokens.data) // 2

    def lex(self, text):
        items, at = [], 0
        while at < len(text):
            m = self.TOKEN.match(text, at)
            if not m:
                if text[at:].strip() == "":
                    break
                raise ValueError("cannot read " + text[at:])
            at = m.end()
            items.append(m)
        return items

    def write_reference(self, ref):
        m = re.fullmatch(r"(\$?)([A-Z]+)(\$?)(\d+)", ref)
        col_abs, col, row_abs, row = m.group(1), column_number(m.group(2)), m.group(3), int(m.group(4))
        col_kind = 1 if col_abs else 0
        row_kind = 1 if row_abs else 0
        self.tokens.long(col if col_kind else col - self.column)
        self.tokens.long(row if row_kind else row - self.row)
        self.tokens.data += bytes([col_kind, row_kind])

    def parse(self, text):
        self.items = self.lex(text)
        self.at = 0
        tree = self.expression(0)
        self.tokens.word(0)
        return tree

    def peek(self):
        return self.items[self.at] if self.at < len(self.items) else None

    def take_operator(self, ops):
        m = self.peek()
        if m and m.group(5) in ops:
            self.at += 1
            return m.group(5)
        return None

    def expression(self, level):
        if level == len(LEVELS):
            return self.unary()
        left = self.expression(level + 1)
        while True:
            op = self.take_operator(LEVELS[level])
            if not op:
                return left
            offset = self.here()
            self.tokens.word(OPERATORS[op])
            right = self.expression(level + 1)
            left = left + right + [-3, offset]

    def unary(self):
        if self.take_operator(["-"]):
            offset = self.here()
            self.tokens.word(521)
            return self.unary() + [-2, offset]
        return self.primary()

    def primary(self):
        m = self.peek()
        if m is None:
            raise ValueError("expression ends early")
        self.at += 1
        offset = self.here()
        if m.group(1):
            self.tokens.word(772).real(float(m.group(1)))
            return [offset]
        if m.group(2):
            s = m.group(2)[1:-1]
            self.tokens.word(771).word(len(s))
            for ch in s:
                self.tokens.word(ord(ch))
            self.tokens.word(0)
            return [offset]
        if m.group(3):
            parts = m.group(3).split(":")
            self.tokens.word(1031 if len(parts) == 1 else 1032)
            for p in parts:
                self.write_reference(p)
            return [offset]
        if m.group(4):
            return self.call(m.group(4), offset)
        if m.group(5) == "(":
            self.tokens.word(257)
            inner = self.expression(0)
            if not self.take_operator([")"]):
                raise ValueError("missing )")
            self.tokens.word(258)
            return inner
        raise ValueError("unexpected " + m.group(0))

    def call(self, name, offset):
        self.tokens.word(1280 + OLD_FUNCTIONS.index(name)).word(257)
        args = []
        if not self.take_operator([")"]):
            while True:
                args.append(self.expression(0))
                if self.take_operator([")"]):
                    break
                if not self.take_operator([";"]):
                    raise ValueError("expected ; or )")
                self.tokens.word(256)
        self.tokens.word(258)
        if name == "If" and len(args) == 3:
            condition, then, otherwise = args
            # The tree's first branch is written last in the formula, the second first.
            return condition + [-2, offset, len(otherwise) + 3] + otherwise + [0, len(then) + 1] + then
        # Arguments go into the tree last first, so that the first is the last one pushed.
        tree = []
        for a in reversed(args):
            tree += a
        return tree + [-(len(args) + 1), offset]

    def block(self, tree, tree_units=None, token_units=None):
        tokens = bytes(self.tokens.data)
        out = Out(self.big)
        t = len(tokens) // 2 if token_units is None else token_units
        r = len(tree) + 1 if tree_units is None else tree_units
        out.word(t).word(r).raw(tokens)
        for e in tree:
            out.pack("h", e)
        out.word(0)
        return bytes(out.data)


def formula_block(big, column, row, expression):
    w = FormulaWriter(big, column, row)
    return w.block(w.parse(expression))


def unset_style(o):
    for _ in range(5):
        o.u8(2)
    o.u8(0).word(0xFFFF).word(0xFFFF).long(0xFFFFFFFF).long(0xFFFFFFFF)
    o.word(0xFFFF).word(255).word(0xAAAA)
    for _ in range(6):
        o.long(0xFFFFFFFF)
    o.u8(255).u8(255).u8(255).u8(0xA0)
    for _ in range(5):
        o.word(0xFFFF)


def bold_style(o):
    o.u8(1).u8(0).u8(2).u8(1).u8(0).u8(0).word(3).word(0xFFFF).long(0x00FFEEDD).long(0xFFFFFFFF)
    o.word(2).word(12).word(0x6AAA)
    for v in (0x000000FF, 0xFFFFFFFF, 0x00808080, 0xFFFFFFFF, 0x000000FF, 0x0000FF00):
        o.long(v)
    o.u8(1).u8(255).u8(2).u8(0x60)
    for v in (4, 0xFFFF, 0xFFFF, 7, 0xFFFF):
        o.word(v)


def cell(o, column, row, kind, write_data, version, style=None):
    start = o.pos()
    o.long(0).long(column).long(row).code(kind)
    write_data(o)
    o.patch_long(start, o.pos() - start)
    if version > 3:
        if style is None:
            o.u8(0)
        else:
            o.u8(1)
            s = o.pos()
            o.long(0).word(1)
            style(o)
            o.patch_long(s, o.pos() - s)


def value_real(v):
    return lambda o: o.word(1).long(5).real(v)


def formula_cell(expression, column, row, value, big, block=None):
    def write(o):
        b = block if block is not None else formula_block(big, column, row, expression)
        o.word(3).long(0).long(0).long(1).long(5).real(value).long(len(b)).raw(b)
    return write


def write_document(args):
    big = not args.little
    damaged = args.damaged
    o = Out(big)
    version = 4
    o.code("POWR").long(version).word(0)
    o.text("Budget").text("Quarter").text("R\u00e9mi").text("Qz").text("", length=-1)
    o.word(2003).word(7).word(9).long(3600).word(2004).word(1).word(2).long(7200)
    columns = 16384 if args.cells else 20
    rows = max(100, args.cells + args.formulas + 20)
    o.long(columns).long(rows).word(20).word(40).long(80).long(16).long(0)

    # Columns and rows.
    if damaged == "counts":
        o.long(0x7FFFFFFF)
    elif damaged == "index":
        o.long(2).long(0x7FFFFFFF).long(10).u8(1).long(2).long(60).u8(1)
    else:
        o.long(2).long(1).long(100).u8(1).long(3).long(0).u8(0)
    o.long(1).long(1).text("Amount")
    o.long(1).long(2).long(18).u8(1)
    o.long(1).long(2).text("Second")

    # Linked ranges.
    o.code("DYNR").word(1).long(1).long(10).long(2).long(3)
    o.code("DYNA").word(1).long(1).word(0).text("vName")
    o.code("DYNF").word(1).long(2).word(1).word(2).word(3).word(0)
    o.code("DYNK").word(1).long(3).long(1).text("M_Value")

    # Cells.
    count_at = o.pos()
    o.long(0)
    n = 0

    def add(column, row, kind, data, style=None):
        nonlocal n
        cell(o, column, row, kind, data, version, style)
        n += 1

    add(1, 1, "VVAL", value_real(1.0), bold_style)
    add(1, 2, "VVAL", value_real(2.0))
    add(1, 3, "VVAL", value_real(3.0))
    add(2, 1, "VVAL", lambda c: c.word(1).long(8).long(0).text("caf\u00e9"))
    add(2, 2, "VVAL", lambda c: c.word(1).long(6).long(43200))
    add(2, 3, "VVAL", lambda c: c.word(1).long(7).word(2024).word(2).word(29))
    add(2, 4, "VAR4", lambda c: c.word(1).word(2).text("shared"))
    add(2, 5, "FILD", lambda c: c.word(1).word(1).word(2))
    add(2, 6, "PVCC", lambda c: c.long(4).word(2).word(0).text("vCheck").text("M_Click").long(12).u8(ord("T")).text("Check"))
    add(2, 7, "EMPT", lambda c: c.word(1))
    for column, row, expression, value in FORMULAS:
        add(column, row, "FORM", formula_cell(expression, column, row, value, big))
    if damaged == "tree":
        w = FormulaWriter(big, 4, 1)
        tree = w.parse("A1+A2")
        add(4, 1, "FORM", formula_cell("", 4, 1, 0.0, big, w.block(tree + [-2, 3000, 9000])))
    if damaged == "nested-if":
        w = FormulaWriter(big, 4, 2)
        w.tokens.word(1280)
        one = w.here()
        w.tokens.word(772).real(1.0).word(0)
        entries = [one]
        for _ in range(10000):
            entries = [one, -2, 0, len(entries) + 3] + entries + [0, 2, one]
            # Branch counts are signed 16-bit entries.
            if len(entries) > 32000:
                break
        add(4, 2, "FORM", formula_cell("", 4, 2, 0.0, big, w.block(entries)))
    if damaged == "sizes":
        add(4, 3, "VVAL", lambda c: c.word(1).long(8).long(0).long(0x7FFFFFF0).long(0))
        start = o.pos()
        o.long(40).long(4).long(4).code("FORM").word(2).long(0).long(0).long(3).long(1).long(0x7FFFFFFF)
        n += 1
    for i in range(args.cells):
        add(5 + i % 1000, 1 + i // 1000, "VVAL", value_real(float(i)))
    for i in range(args.formulas):
        column, row = 1005 + i % 1000, 1 + i // 1000
        add(column, row, "FORM", formula_cell("Sum(A1:A3)+A1*2", column, row, 8.0, big))
    o.patch_long(count_at, 0x7FFFFFFF if damaged == "counts" else n)
    if damaged == "sizes":
        return bytes(o.data)

    # Cell names, custom formats, edges, default style, export ranges, fonts, filters.
    o.word(1).long(1).long(1).long(1).text("first")
    o.word(1).word(0).long(1).word(1).fixed_text("###,##0.00", 42)
    o.word(1).long(1).u8(1).u8(0x12).u8(0x34).u8(0x56).long(1).long(1).long(3).long(1).long(0)
    o.word(1)
    unset_style(o)
    o.word(1).long(1).long(1).long(1).long(2).long(3)
    o.word(1).word(0).long(1).word(2).fixed_text("Helvetica", 62)
    o.word(1).word(0).long(0)

    # Pictures: one with its picture, one with a field source.
    o.word(1).long(2)
    o.word(1).long(1).long(5).long(32).long(32).u8(1).u8(0).u8(1).u8(0).long(2).long(3).long(0)
    png = bytes.fromhex("89504e470d0a1a0a")
    o.long(10).long(109).long(len(png)).raw(png)
    o.word(2).long(2).long(6).long(16).long(16).u8(0).u8(1).u8(0).u8(1).long(0).long(0).long(1)
    o.code("4OBJ").word(1).word(3).word(0).text("#,##0")
    if damaged == "picture-formula":
        o.long(64).raw(bytes((i * 37 + 11) & 0xFF for i in range(64)))
    else:
        o.long(0)

    # Print records and settings.
    o.code("XPRI").long(0).long(2)
    o.code("UPRI").word(1).word(0).long(595).long(842).long(10).long(10).long(20).long(20).word(100).word(72).word(72)
    o.code("MPRI").long(4).long(0)
    o.word(1).word(5).word(6).word(7).word(8).u8(1).u8(0).u8(1).u8(0).u8(1).long(1).long(50).long(1).long(10)
    o.word(1).long(0).word(1)
    unset_style(o)
    o.long(8).long(0).text("Title")
    for _ in range(5):
        o.long(0)

    # Style ranges and style sheets.
    o.word(1).long(1).long(1).long(1).long(2).long(2)
    bold_style(o)
    o.word(1).word(0).long(1).word(1).fixed_text("Heading", 42)
    unset_style(o)

    # View flags, grid, header style, selection, current cell.
    o.u8(1).u8(0).u8(1).u8(0).u8(1).u8(2).long(0x00112233).long(0x00445566)
    for v in (1, 0, 1, 1, 1, 1):
        o.u8(v)
    o.word(1)
    unset_style(o)
    o.long(1).long(1).long(1).long(3).long(3)
    o.long(3).long(10)

    # Tagged blocks.
    def tagged(tag, write, end=None):
        o.code(tag)
        at = o.pos()
        o.long(0)
        write()
        o.patch_long(at, o.pos() if end is None else end(at))

    tagged("COLB", lambda: o.long(2).long(5).long(10))
    tagged("ROWB", lambda: o.long(1).long(40))
    tagged("HSPI", lambda: (o.long(1).long(2).word(100).word(200), o.long(2).u8(1), o.long(2).u8(2), o.long(2).u8(3)))
    tagged("FSPI", lambda: o.u8(1).u8(0).long(0).long(10).long(0).long(5).long(0).long(1).long(4).long(2).long(8).long(16))
    tagged("PRFS", lambda: o.u8(1).u8(0).u8(1).u8(0).long(125))
    if damaged == "backwards":
        tagged("ROWB", lambda: o.long(1).long(40), end=lambda at: at - 4)
    tagged("ZZZZ", lambda: o.raw(b"\xff" * 12))
    o.long(0)
    return bytes(o.data)


DAMAGED = {
    "counts": "a cell count and a column count of 2^31 - 1",
    "index": "a column index of 2^31 - 1",
    "sizes": "a text and a token block longer than the document",
    "backwards": "a tagged block whose end points back at its own tag",
    "tree": "a formula tree whose marker and offset lie past the token area",
    "nested-if": "thousands of nested If branches",
    "picture-formula": "a picture source whose formula tokens are not tokens",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", nargs="?")
    parser.add_argument("--little", action="store_true", help="little-endian document (code RWOP)")
    parser.add_argument("--damaged", choices=sorted(DAMAGED))
    parser.add_argument("--cells", type=int, default=0, help="value cells to add")
    parser.add_argument("--formulas", type=int, default=0, help="formula cells to add")
    parser.add_argument("--list-damaged", action="store_true")
    args = parser.parse_args()
    if args.list_damaged:
        for name in sorted(DAMAGED):
            print(name + "\t" + DAMAGED[name])
        return 0
    if not args.out:
        parser.error("OUT is required")
    with open(args.out, "wb") as f:
        f.write(write_document(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
