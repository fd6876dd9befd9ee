#!/usr/bin/env python3
"""Writes a stored form ("FOQz" data: FORM "LAYO") in either byte order, for tests.

  write_stored_form.py OUT [--big] [--case NAME] [--depth N] [--inherited NAME] [--left N]

The program writes its own byte order (little-endian, the file begins "MROF"); --big writes
the other one ("FORM"), where every word and long is swapped and bytes are kept as they are.
The cases make the shapes the readers must take or refuse:
  basic              two pages (0 and 1), a group of two members, a title and an anchor
  flag-strings       a "FLAG" that ends after its strings
  vers5              a "Vers" holding only version 5 (the "FLAG" strings are Pascal strings)
  page-before-count  a "PAGE" before "PAG#"
  page-past-last     a "PAGE" past the last page
  flag-count         a "FLAG" whose byte count is not 8
  long-inherited     an inherited form name of 40 characters
  orphan-column      a "GCOL" after no list box
  past-end           a chunk whose size runs past the data
  nested             --depth N nested "OBJG" groups (10000 by default)
  span               objects from x 100 to 5100 (an automatic-size form)
  selection          page 1: Rectangle1 (10,10,30,40), Oval1 (50,60,70,80), Text1 far off
  fixed              width 300, height -20
  only-page-0        no page besides page 0
  empty              an automatic-size form without objects
  big                --depth N objects on page 1 (1000 by default for this case)
  shapes             page 1: a rectangle, a rounded rectangle, an oval, a dotted line, a 3 by 4
                     matrix, a static text, a group box and a page subform, each named
  kept               page 1: a styled-document area, whose bytes are kept as read
  web                page 1: a web area bound to vWeb and vURL
  inheriting         an automatic-size form inheriting the project form --inherited NAME, one
                     rectangle on page 1 at x --left N
  methods            page 1: variable vFirst (method 3), field Total (method 4), rectangle Box,
                     variable vPlain (no method)
  methods-twice      page 1: variable vFirst (method 3), variable vSecond (method 4), field
                     vFirst (method 5)
  methods-unnamed    page 1: variable vFirst (method 3), a variable without name (method 4)
  later-members      page 1: field Amount (field 1 of table 1) and button vOK, each stored to its
                     last member: a tip given by its text, the filter "&9", a null second string,
                     a quarter turn, and the button's shortcut "K" and action "cancel"
  hostile-members    page 1: a variable whose entry filter counts 2147483647 units
  variables-drawn    page 1: a button "Go" (vOK), a tab control (vTab, empty choice list), a
                     plug-in area (vArea, plug-in "pl") and an input (vName)
  listbox-older      page 1: list box Old (variable arr) in the record forms written before the
                     description bag: the inline record (draggable, visibility 2, events 0 and
                     4, dialect 3, method 900), a "GRID" record of 2 columns (row height 24,
                     headers, fixed column 1, the style array "styles"), then per column a
                     header h1/h2 ("Title 1"/"Title 2"), a font of size 11/12 in bold, the
                     array arr1/arr2 and the column c1/c2 (width 50/100, limits 10 to 400,
                     events 3 and 33, script 1001/1002)
  styled             page 1: under an older font record naming style sheet 1, the static text
                     Sheet ("Wide text") and the input vIn; then, under a font of size 12 and no
                     style sheet, the static text Plain ("Wide text")
  older              an older binary description (no IFF; --big: words high byte first): field 1
                     of table 1 and button vOK with the tip 5, entry properties (not enterable)
                     and the filter "&9"
  older-cut          the same, its variable record cut after offset 42
  older-missing      the same, its field object naming table 9
"""

import argparse
import struct
import sys


class Writer:
    def __init__(self, big):
        self.order = ">" if big else "<"

    def word(self, value):
        return struct.pack(self.order + "h", value)

    def long(self, value):
        return struct.pack(self.order + "I", value & 0xFFFFFFFF)

    def ident(self, code):
        # IDs are 32-bit values: little-endian files hold their bytes reversed.
        raw = code.encode("ascii")
        return raw if self.order == ">" else raw[::-1]

    def chunk(self, code, data, size=None):
        body = self.ident(code) + self.long(len(data) if size is None else size) + data
        return body + (b"\0" if len(data) & 1 else b"")

    def group(self, kind, chunks):
        return self.chunk("FORM", self.ident(kind) + b"".join(chunks))

    def pascal(self, text):
        raw = text.encode("mac_roman")
        return bytes([len(raw)]) + raw

    def utf8(self, text):
        raw = text.encode("utf-8")
        return bytes([len(raw)]) + raw

    def rect(self, top, left, bottom, right):
        return b"".join(self.word(v) for v in (top, left, bottom, right))

    def obj(self, code, rect, tail=b"\x01\x02\x03\x04"):
        if code in ("FILD", "VAR "):
            return self.editable(code, rect, tail=tail)
        if code in ("RECT", "RRCT", "OVAL", "LINE", "GRID", "GRUP"):
            return self.shape(code, rect)
        if code in ("TEXT", "GRPB"):
            return self.text(code, rect)
        return self.chunk(code, self.rect(*rect) + tail)

    def shape(self, code, rect, name="", painter=0, border=1, flags=0, counts=(2, 2), level=0, layout=b"\0\0\0"):
        # Drawn shapes: the name (UTF-8: the "Vers" string flags have bit 0), the painter code
        # widened to a long, the border style, the layout flags, a matrix's rows and columns,
        # the level byte and the three layout bytes.
        data = self.rect(*rect) + self.utf8(name) + self.long(painter) + self.word(border) + bytes([flags])
        if code == "GRID":
            data += self.word(counts[0]) + self.word(counts[1])
        return self.chunk(code, data + bytes([level]) + layout)

    def text(self, code, rect, text="", name="", border=0, rotation=0):
        # Static texts and group boxes: 9 bytes of older colours, the text (UTF-16 units: the
        # string flags have bit 0), the name, the sizing byte, two older fill longs, the painter
        # and border, the level, visibility, hidden and extra bytes, the rotation.
        units = text.encode("utf-16-be" if self.order == ">" else "utf-16-le")
        data = self.rect(*rect) + b"\0" * 9 + self.long(len(units)) + units + self.utf8(name) + b"\0" + self.long(0) + self.long(0)
        return self.chunk(code, data + self.long(0) + self.word(border) + b"\0\0\0\0" + self.word(rotation))

    def subform(self, rect, name, detail, listform="", table=0, flags=0x1900):
        # Subforms: the name, painter and border, the flags word, the table reference, the
        # detail and list forms, the layout bytes, actions, base bytes, vertical bar, method,
        # data source (none), the event mask and the type hint.
        data = self.rect(*rect) + self.utf8(name) + self.long(0) + self.word(1) + self.word(flags) + self.word(table)
        data += self.pascal(detail) + self.pascal(listform) + bytes([0, 0, 0, 0, 12, 14, 2, 0, 0, 1]) + self.long(0) + self.long(0)
        return self.chunk("MULT", data + self.long(8) + self.long(0) + self.long(0) + b"\0")

    def web(self, rect, name, variable, url):
        # Web areas: the rectangle as two longs of its memory, the name, the layout flags, the
        # variable and URL variable (UTF-16 with a count), the bytes of 180 and 523, the
        # painter variant; no settings chunk.
        top, left, bottom, right = rect
        pair = (lambda a, b: self.long(((a & 0xFFFF) << 16) | (b & 0xFFFF))) if self.order == ">" else (lambda a, b: self.long((a & 0xFFFF) | ((b & 0xFFFF) << 16)))
        def text(value):
            units = value.encode("utf-16-be" if self.order == ">" else "utf-16-le")
            return self.long(len(value)) + (units + b"\0\0" if value else b"")
        data = pair(top, left) + pair(bottom, right) + self.utf8(name) + b"\0" + text(variable) + text(url) + b"\0\0" + self.word(0)
        return self.chunk("WEBV", data)

    def editable(self, code, rect, method=0, display_format=b"", tail=b"\x01\x02\x03\x04", name=""):
        # Fields and variables: flags A and B (bytes), a kept word, the tip and method numbers,
        # the display format padded to an even length, then the kind's own bytes.
        data = self.rect(*rect) + bytes([0, 1]) + self.word(0) + self.word(0) + self.word(method)
        data += bytes([len(display_format)]) + display_format
        if len(data) & 1:
            data += b"\0"
        if code == "VAR ":
            # Variables: the name "v" padded to 8 bytes, the kind block (an input), painter and
            # variant, the name (empty) and nothing after it.
            variable = self.pascal("v")
            block = bytes([8]) + variable + b"\0" * (8 - len(variable)) + self.long(0) + self.long(0) + b"\0" * 10
            return self.chunk(code, data + block + self.long(0) + self.word(0) + self.utf8(name))
        if code == "FILD":
            # Fields: the identification block (field 1 of table 1), painter and border, the
            # name (empty) and nothing after it.
            return self.chunk(code, data + self.word(1) + self.word(1) + b"\0\0" + self.long(0) + self.word(0) + self.utf8(name))
        return self.chunk(code, data + tail)

    def older_listbox(self, rect, name, variable, columns=2, written=None):
        # The frame's head (rectangle, name, painter 6, border 2, layout flags, level, the
        # variable and its kind), the inline record, the "GRID" record, the columns' chunks.
        head = self.rect(*rect) + self.pascal(name) + self.word(6) + self.word(2) + b"\x0a\x00" + self.wide(variable) + b"\x01"
        record = b"\x01\x00\x02" + self.long(8) + self.long(0x11) + self.long(0) + self.word(5) + b"\x00" + self.long(3) + self.long(900)
        grid = self.long(columns) + self.word(24) + self.word(0) + b"\x01\x01\x00\x00\x01" + self.word(1) + b"\x01\x00" + self.long(0x00FF00FF) + self.long(0x0000FFFF)
        grid += b"\x01" + self.wide("") + self.wide("styles") + self.wide("") + self.long(1) + b"\x00"
        out = self.chunk("GDTL", head + record) + self.chunk("GRID", grid)
        for i in range(1, (columns if written is None else written) + 1):
            n = str(i)
            out += self.chunk("GHDR", self.wide("h" + n) + self.wide("vh" + n) + b"\x00" + self.wide("Title " + n) + b"\x00\x02")
            out += self.chunk("GFON", self.word(-1) + self.word(3) + self.word(10 + i) + b"\x01\x00" + self.long(0))
            out += self.chunk("GVDT", self.wide("arr" + n) + b"\x02\x0c")
            out += self.chunk("GCLM", self.wide("c" + n) + b"\x01" + self.word(50 * i) + self.word(10) + self.word(400) + b"\x01\x00" + self.wide("") + self.word(-1)
                              + self.long(12) + self.long(8) + self.long(2) + self.long(-1) + self.word(4) + b"\x01" + self.long(1000 + i))
        return out

    def wide(self, text, null=False):
        # A string of a 32-bit count (-1 a null string), the UTF-16 units and a 0 unit.
        if null:
            return self.long(-1)
        units = text.encode("utf-16-be" if self.order == ">" else "utf-16-le")
        return self.long(len(text)) + (units + b"\0\0" if text else b"")

    def later(self, code, rect, name, variable="vOK", kind=2, filter_count=None, display_format=b""):
        # A field or a variable to its last member: the common part, the kind's block, painter
        # 6 and border 1, the name, the events, flags, bars, level, the whole mask, layout bytes,
        # (a variable's value type and 527), the method and drag bytes; then the tip "Hi" by its
        # text, 542, 543, the enterability byte, the filter, a null second string, 559, 558, 560,
        # 562, (a variable's shortcut, key code, modifiers and 590), a quarter turn, the third
        # string, the last byte, (a variable's action).
        data = self.rect(*rect) + bytes([0, 1]) + self.word(0) + self.word(0) + self.word(0) + bytes([len(display_format)]) + display_format
        if len(data) & 1:
            data += b"\0"
        if code == "VAR ":
            pascal = self.pascal(variable)
            data += bytes([max(8, len(pascal) + 1)]) + pascal + b"\0" * (max(8, len(pascal) + 1) - len(pascal))
            data += self.long(kind) + self.long(0) + b"\0" * 10
        else:
            data += self.word(1) + self.word(1) + b"\0\1"
        data += self.long(6) + self.word(1) + self.utf8(name) + self.long(0x11) + bytes([1, 0, 0]) + self.long(0) + bytes([0]) + self.long(0)
        data += bytes([0, 1, 0, 0]) if code == "VAR " else bytes([0, 0])
        data += self.long(8) + self.long(0x11) + self.long(0) + b"\0" * 6
        if code == "VAR ":
            data += bytes([9, 0])
        data += self.long(0) + bytes([0, 0, 1, 0, 1])
        data += self.word(-1) + self.word(2) + "Hi".encode("utf-16-be" if self.order == ">" else "utf-16-le") + bytes([1, 0, 1])
        data += self.long(filter_count) + self.word(0x26) if filter_count is not None else self.wide("&9")
        data += self.wide("", null=True) + bytes([0, 1, 0, 0])
        if code == "VAR ":
            data += self.wide("K") + self.long(75) + self.long(256) + bytes([0])
        data += self.word(90) + self.wide("") + bytes([0])
        if code == "VAR ":
            data += self.wide("cancel")
        return self.chunk(code, data)


def older_records(cut=False, table=1, big=False):
    # An older binary description: each record after its header word (its type), words low
    # byte first (--big: high byte first, the type then in the header's second byte); a record
    # of type 0 ends the chain.
    def word(value):
        return struct.pack(">h" if big else "<h", value)

    def head(kind):
        return bytes([0, kind]) if big else bytes([kind, 0])
    # The end of a record: the format "##", the tip 5, entry properties (no lists, no range,
    # not enterable) and the filter "&9".
    end = bytes([2]) + b"##\0" + word(5) + word(1) + word(-1) + b"\0\0" + word(-1) + b"\0\0" + word(-1)
    end += bytes([5]) + b"\0" * 11 + bytes([5]) + b"\0" * 11 + bytes([0, 0]) + b"\0" * 32 + bytes([2]) + b"&9\0"
    field = b"".join(word(v) for v in (10, 10, 30, 110)) + bytes([0, 0]) + word(3) + word(12) + word(1) + bytes([0, table, 0, 0, 1, 0]) + word(0) + word(0) + word(0) + end
    variable = b"".join(word(v) for v in (40, 10, 60, 110)) + bytes([3]) + b"vOK" + b"\0" * 8 + word(3) + word(0) + word(12)
    variable += bytes([0, 0]) + word(0) + word(0) + bytes([2, 1]) + word(0) + bytes([1, 0, 0, 0]) + word(0) + end
    if cut:
        variable = variable[:46]
        return head(1) + field + head(9) + variable
    return head(1) + field + head(9) + variable + head(0)


def vers(w, version=6, marker=0, flags=15, short=False):
    if short:
        return w.chunk("Vers", w.word(version))
    return w.chunk("Vers", w.word(version) + w.long(marker) + struct.pack("<H", flags))


def flag(w, utf8=True, title="Stored form", anchor="", sizes=(10, 2000, 20, 1500, 400, 300),
         end=None, inherited="", count=8, memorize=0, stamp=0):
    string = w.utf8 if utf8 else w.pascal
    data = bytes([0]) + w.long(0x00000003) + b"".join(w.word(v) for v in sizes) + bytes([1, 0, 0])
    data += string(anchor) + string(title)
    if end == "strings":
        return w.chunk("FLAG", data)
    data += w.long(0) + w.word(0) + bytes([len(inherited)]) + inherited.encode("mac_roman")
    data += w.long(count) + w.long(0x00000003) + w.long(0x00000100) + bytes([0, 0, 0, 0, memorize]) + w.long(stamp)
    return w.chunk("FLAG", data)


def header(w, **kw):
    layers = w.word(10) + bytes([0]) + b"".join(bytes([1, 1]) + w.pascal("Layer %d" % i) for i in range(10))
    names = b"".join(w.long(0) for _ in range(27))
    return [vers(w), w.chunk("KhPr", b"".join(w.word(v) for v in (1, 2, 3, 4, 5, 6))), w.chunk("Layr", layers),
            w.chunk("Nam#", names), flag(w, **kw)]


def basic(w, flag_chunk=None, first=None):
    chunks = [first or vers(w)] + header(w)[1:4] + [flag_chunk or flag(w)]
    chunks += [w.chunk("PAG#", w.word(1))]
    chunks += [w.obj("RECT", (10, 10, 30, 40)), w.chunk("PAGE", w.word(0))]
    chunks += [w.obj("TEXT", (50, 60, 70, 80)), w.obj("GRUP", (80, 20, 120, 200)),
               w.group("OBJG", [w.obj("OVAL", (80, 20, 100, 100)), w.obj("LINE", (100, 120, 120, 200))]),
               w.obj("VAR ", (130, 20, 150, 220)), w.chunk("PAGE", w.word(1))]
    return w.group("LAYO", chunks)


def make(case, big, depth, inherited="", left=10):
    w = Writer(big)
    if case == "basic":
        return basic(w)
    if case == "flag-strings":
        return basic(w, flag_chunk=flag(w, end="strings"))
    if case == "vers5":
        return basic(w, first=vers(w, version=5, short=True), flag_chunk=flag(w, utf8=False, title="Caf\u00e9"))
    if case == "flag-count":
        return basic(w, flag_chunk=flag(w, count=12))
    if case == "long-inherited":
        return basic(w, flag_chunk=flag(w, inherited="I" * 40))
    if case == "page-before-count":
        return w.group("LAYO", header(w) + [w.chunk("PAGE", w.word(0)), w.chunk("PAG#", w.word(1))])
    if case == "page-past-last":
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(0)), w.chunk("PAGE", w.word(0)), w.chunk("PAGE", w.word(1))])
    if case == "orphan-column":
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.obj("RECT", (0, 0, 10, 10)), w.chunk("GCOL", b"\0" * 8)])
    if case == "past-end":
        data = basic(w)
        return data[:-10] + w.ident("RECT") + w.long(4000) + b"\0" * 2
    if case == "nested":
        inner = b""
        for _ in range(depth):
            inner = w.obj("GRUP", (0, 0, 10, 10)) + w.group("OBJG", [inner] if inner else [w.obj("RECT", (0, 0, 5, 5))])
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), inner, w.chunk("PAGE", w.word(0))])
    if case == "span":
        return w.group("LAYO", header(w, sizes=(0, 32767, 0, 32767, 0, 0)) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)),
                       w.obj("RECT", (10, 100, 50, 300)), w.obj("OVAL", (20, 4000, 60, 5100)), w.chunk("PAGE", w.word(1))])
    automatic = dict(sizes=(0, 32767, 0, 32767, 0, 0))
    if case == "selection":
        return w.group("LAYO", header(w, **automatic) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)), w.obj("RECT", (10, 10, 30, 40)),
                       w.obj("OVAL", (50, 60, 70, 80)), w.obj("TEXT", (200, 200, 300, 300)), w.chunk("PAGE", w.word(1))])
    if case == "fixed":
        return w.group("LAYO", header(w, sizes=(0, 32767, 0, 32767, 300, -20)) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)),
                       w.obj("RECT", (10, 10, 30, 40)), w.chunk("PAGE", w.word(1))])
    if case == "only-page-0":
        return w.group("LAYO", header(w, **automatic) + [w.chunk("PAG#", w.word(0)), w.obj("RECT", (10, 10, 30, 40)), w.chunk("PAGE", w.word(0))])
    if case == "big":
        kinds = ["RECT", "TEXT", "VAR ", "FILD", "OVAL"]
        objects = [w.obj(kinds[i % 5], ((i // 20) * 22, (i % 20) * 30, (i // 20) * 22 + 20, (i % 20) * 30 + 28), b"\x11" * 40) for i in range(depth)]
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0))] + objects + [w.chunk("PAGE", w.word(1))])
    if case == "inheriting":
        chunks = header(w, sizes=(0, 32767, 0, 32767, 0, 0), inherited=inherited)
        return w.group("LAYO", chunks + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)), w.obj("RECT", (10, left, 20, left + 10)), w.chunk("PAGE", w.word(1))])
    if case == "shapes":
        shapes = [w.shape("RECT", (10, 10, 60, 110), "Box", border=1, level=1), w.shape("RRCT", (10, 130, 60, 230), "Rounded"),
                  w.shape("OVAL", (80, 10, 130, 110), "Ring", painter=6), w.shape("LINE", (130, 130, 80, 230), "Slope", border=2),
                  w.shape("GRID", (150, 10, 210, 130), "Cells", counts=(3, 4)), w.text("TEXT", (150, 140, 170, 240), "Caf\u00e9 \u2713", "Label", border=1),
                  w.text("GRPB", (175, 140, 225, 240), "Options", "Frame", rotation=0),
                  w.subform((215, 10, 225, 130), "Inner", "Detail", flags=0x0080)]
        return w.group("LAYO", header(w, sizes=(0, 32767, 0, 32767, 250, 230)) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0))] + shapes + [w.chunk("PAGE", w.word(1))])
    if case == "kept":
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)), w.editable("QUIL", (10, 10, 100, 200)),
                       w.chunk("PAGE", w.word(1))])
    if case == "entry":
        # A field's entry control: no lists, a minimum of 2.5 (an 80-bit extended real, stored
        # sign and exponent first in both orders), no maximum, not enterable, a default value
        # and an entry filter, flag 462, property 585 of 1, a null string, flags 587 and 588.
        extended = bytes([0x40, 0x00, 0xA0]) + b"\0" * 7
        satt = w.word(-1) + b"\0\0" + w.word(-1) + b"\0\0" + w.word(-1) + b"\x01\0" + extended + b"\x05" + b"\0" * 11 + b"\0\0"
        satt += w.pascal("abc") + w.pascal("&9x") + b"\x01\0" + w.word(1) + w.long(0xFFFFFFFF) + b"\0\0"
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)), w.chunk("SATT", satt),
                       w.editable("FILD", (10, 10, 30, 110), name="Amount"), w.chunk("PAGE", w.word(1))])
    if case == "web":
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)), w.web((10, 10, 200, 300), "Web", "vWeb", "vURL"),
                       w.chunk("PAGE", w.word(1))])
    methods = {
        "methods": [w.editable("VAR ", (10, 10, 30, 110), 3, name="vFirst"), w.editable("FILD", (40, 10, 60, 110), 4, name="Total"),
                    w.shape("RECT", (70, 10, 90, 110), "Box"), w.editable("VAR ", (100, 10, 120, 110), name="vPlain")],
        "methods-twice": [w.editable("VAR ", (10, 10, 30, 110), 3, name="vFirst"), w.editable("VAR ", (40, 10, 60, 110), 4, name="vSecond"),
                          w.editable("FILD", (70, 10, 90, 110), 5, name="vFirst")],
        "methods-unnamed": [w.editable("VAR ", (10, 10, 30, 110), 3, name="vFirst"), w.editable("VAR ", (40, 10, 60, 110), 4)],
    }
    if case in methods:
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0))] + methods[case] + [w.chunk("PAGE", w.word(1))])
    if case == "later-members":
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)), w.later("FILD", (10, 10, 30, 110), "Amount"),
                       w.later("VAR ", (40, 10, 60, 110), "OK"), w.chunk("PAGE", w.word(1))])
    if case == "hostile-members":
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)),
                       w.later("VAR ", (40, 10, 60, 110), "OK", filter_count=0x7FFFFFFF), w.chunk("PAGE", w.word(1))])
    if case == "variables-drawn":
        drawn = [w.later("VAR ", (10, 10, 32, 110), "Go", "vOK", 2, display_format=b"Go"), w.later("VAR ", (40, 10, 120, 210), "Tab", "vTab", 16),
                 w.later("VAR ", (130, 10, 190, 210), "Area", "vArea", 11, display_format=b"pl"), w.later("VAR ", (200, 10, 220, 210), "Name", "vName", 0)]
        return w.group("LAYO", header(w, sizes=(0, 32767, 0, 32767, 230, 230)) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0))] + drawn + [w.chunk("PAGE", w.word(1))])
    if case == "styled":
        def font(sheet, size):
            return w.chunk("FONT", b"".join(w.word(v) for v in (1, size, 0, 0, sheet, 0)))
        styled = [font(1, 0), w.text("TEXT", (10, 10, 40, 300), "Wide text", "Sheet"), w.editable("VAR ", (50, 10, 80, 300), name="vIn"),
                  font(-1, 12), w.text("TEXT", (90, 10, 120, 300), "Wide text", "Plain")]
        return w.group("LAYO", header(w, sizes=(0, 32767, 0, 32767, 320, 130)) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0))] + styled + [w.chunk("PAGE", w.word(1))])
    if case == "listbox-older":
        return w.group("LAYO", header(w) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)), w.older_listbox((10, 20, 110, 220), "Old", "arr"), w.chunk("PAGE", w.word(1))])
    if case in ("older", "older-cut", "older-missing"):
        return older_records(case == "older-cut", 9 if case == "older-missing" else 1, big)
    if case == "empty":
        return w.group("LAYO", header(w, **automatic) + [w.chunk("PAG#", w.word(1)), w.chunk("PAGE", w.word(0)), w.chunk("PAGE", w.word(1))])
    raise SystemExit("unknown case " + case)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--big", action="store_true")
    parser.add_argument("--case", default="basic")
    parser.add_argument("--depth", type=int, default=None)
    parser.add_argument("--inherited", default="")
    parser.add_argument("--left", type=int, default=10)
    args = parser.parse_args()
    sys.setrecursionlimit(100000)
    with open(args.out, "wb") as out:
        depth = args.depth if args.depth is not None else (1000 if args.case == "big" else 10000)
        out.write(make(args.case, args.big, depth, args.inherited, args.left))


if __name__ == "__main__":
    main()
