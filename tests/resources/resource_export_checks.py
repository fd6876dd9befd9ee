#!/usr/bin/env python3
"""A structure's resources exported to a folder and imported back, from outside.

qzapp res export writes "AllResources.xml" (well formed for xmllint) and each resource's bytes
as "<type folder>/<id>.blob": "PICT_0x54434950/128.blob" holds what qzapp res get gives, a type
with a space gets its hexadecimal name alone, 1,001 'TEXT' resources spread over Group0 (999)
and Group1 (2). Imported into a new structure and exported again, the tree is the same (diff -r);
a name with "<" and "&" comes back unchanged. A folder holding other files is refused and kept;
a link in a folder exported before is removed, never followed; a ".blob" that is a link, or one
above 1 GiB, is not read by the import. An export whose blob cannot be written whole (a file
size limit below it) fails rather than reporting a folder it did not make."""

import os
import resource
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from resource_checks import check, finish, xpath  # noqa: E402

QZAPP = sys.argv[1]


def qzapp(*args):
    return subprocess.run([QZAPP, *args], capture_output=True, timeout=300)


def write_list(folder, texts):
    """A list of 'TEXT' resources 1 to texts, each "text N", written as the export writes it."""
    os.makedirs(os.path.join(folder, "TEXT_0x54584554"))
    with open(os.path.join(folder, "AllResources.xml"), "w", newline="") as f:
        f.write('<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\r\n<database>\r\n')
        for n in range(1, texts + 1):
            f.write('<ressource type="TEXT_0x54584554" id="%d" little_endian="true" stamp="%d" modification_time="2026-05-01T10:00:00.000Z" />\r\n' % (n, n))
            with open(os.path.join(folder, "TEXT_0x54584554", "%d.blob" % n), "wb") as blob:
                blob.write(b"text %d" % n)
        f.write("</database>")


with tempfile.TemporaryDirectory() as work:
    app = os.path.join(work, "App.QzB")
    check(qzapp("new", app).returncode == 0, "new")
    # 1,001 texts through an import of a list written here.
    seed = os.path.join(work, "seed")
    write_list(seed, 1001)
    imported = qzapp("res", "import", app, os.path.join(seed, "AllResources.xml"))
    check(imported.returncode == 0, "import of the texts: %s" % imported.stderr)
    picture = os.path.join(work, "picture.bin")
    with open(picture, "wb") as f:
        f.write(bytes(range(256)) * 3)
    check(qzapp("res", "put", app, "PICT", "128", picture, "Logo <1> & co").returncode == 0, "put PICT")
    check(qzapp("res", "put", app, "ab c", "5", picture).returncode == 0, "put a type with a space")

    out = os.path.join(work, "out")
    exported = qzapp("res", "export", app, out)
    check(exported.returncode == 0, "export: %s" % exported.stderr)
    listing = os.path.join(out, "AllResources.xml")
    check(subprocess.run(["xmllint", "--noout", listing], capture_output=True).returncode == 0, "the list is well formed")
    with open(os.path.join(out, "PICT_0x54434950", "128.blob"), "rb") as f:
        check(f.read() == qzapp("res", "get", app, "PICT", "128").stdout, "the picture's blob is its bytes")
    check(os.path.exists(os.path.join(out, "0x63206261", "5.blob")), "a type with a space: %s" % sorted(os.listdir(out)))
    groups = {g: len(os.listdir(os.path.join(out, "TEXT_0x54584554", g))) for g in os.listdir(os.path.join(out, "TEXT_0x54584554"))}
    check(groups == {"Group0": 999, "Group1": 2}, "the texts' groups: %s" % groups)
    check(xpath(listing, 'string(//ressource[@type="PICT_0x54434950"]/@name)') == "Logo <1> & co", "the name read back by xmllint")

    # Into a new structure and out again: the same tree.
    copy = os.path.join(work, "Copy.QzB")
    check(qzapp("new", copy).returncode == 0, "new copy")
    check(qzapp("res", "import", copy, listing).returncode == 0, "import")
    again = os.path.join(work, "again")
    check(qzapp("res", "export", copy, again).returncode == 0, "export again")
    diff = subprocess.run(["diff", "-r", out, again], capture_output=True, text=True)
    check(diff.returncode == 0, "the trees differ: %s" % diff.stdout[:500])
    check(qzapp("res", "get", copy, "TEXT", "1000").stdout == b"text 1000", "a text of group 1 imported")

    # A folder holding other files is refused and left; an exported one is emptied, its links
    # removed without touching what they point to.
    other = os.path.join(work, "other")
    os.makedirs(other)
    with open(os.path.join(other, "keep.txt"), "w") as f:
        f.write("mine")
    check(qzapp("res", "export", app, other).returncode == 1, "a folder of other files is refused")
    check(os.listdir(other) == ["keep.txt"], "its files are kept: %s" % os.listdir(other))
    os.symlink(other, os.path.join(again, "link"))
    check(qzapp("res", "export", copy, again).returncode == 0, "export over an earlier export")
    check(not os.path.lexists(os.path.join(again, "link")) and os.path.exists(os.path.join(other, "keep.txt")), "the link is removed, its target kept")

    # A blob that is a link is not read.
    secret = os.path.join(work, "secret.bin")
    with open(secret, "wb") as f:
        f.write(b"outside")
    linked = os.path.join(work, "linked")
    write_list(linked, 1)
    os.remove(os.path.join(linked, "TEXT_0x54584554", "1.blob"))
    os.symlink(secret, os.path.join(linked, "TEXT_0x54584554", "1.blob"))
    third = os.path.join(work, "Third.QzB")
    check(qzapp("new", third).returncode == 0, "new third")
    check(qzapp("res", "import", third, os.path.join(linked, "AllResources.xml")).returncode == 0, "import of a linked blob")
    check(qzapp("res", "get", third, "TEXT", "1").stdout != b"outside", "a linked blob was read")

    # A blob above 1 GiB (a sparse file) is refused, and nothing of it stored.
    huge = os.path.join(work, "huge")
    write_list(huge, 1)
    os.truncate(os.path.join(huge, "TEXT_0x54584554", "1.blob"), (1 << 30) + 1)
    fourth = os.path.join(work, "Fourth.QzB")
    check(qzapp("new", fourth).returncode == 0, "new fourth")
    check(qzapp("res", "import", fourth, os.path.join(huge, "AllResources.xml")).returncode == 1, "a blob above 1 GiB is refused")
    check(qzapp("res", "get", fourth, "TEXT", "1").returncode == 1, "and its resource not stored")

    # Files may grow to 64 KiB only: a resource of 100 KB cannot be written, and the export
    # says so (the limit's signal ignored, the write answers the error).
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 16, 1 << 16))
    big = os.path.join(work, "big.bin")
    with open(big, "wb") as f:
        f.write(bytes(range(256)) * 400)
    check(qzapp("res", "put", fourth, "BIGG", "1", big).returncode == 0, "put a resource of 100 KB")
    limited = subprocess.run([QZAPP, "res", "export", fourth, os.path.join(work, "limited")], capture_output=True, timeout=300, preexec_fn=small_files)
    check(limited.returncode == 1, f"an export that could not write a blob answered {limited.returncode}")

finish()
