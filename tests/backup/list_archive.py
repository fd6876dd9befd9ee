#!/usr/bin/env python3
"""Lists a backup archive without layers (settings 0, 0, 0) as `qzapp archive list` does: one
line per entry (name, attribute text, data size), then the header's settings. Written from the
archive's layout alone, as an outside reader of the format."""
import os
import struct
import sys


def segments(path):
    number = 0
    while True:
        name = path if number == 0 else "%s.%d" % (path, number)
        if not os.path.exists(name):
            return
        with open(name, "rb") as f:
            yield f.read()
        number += 1


def main(path):
    data = b"".join(segments(path))
    tag, compression, redundancy, interlacing, _ = struct.unpack_from("<4sIIII", data, 0)
    assert tag == b"70KB", tag
    assert (compression, redundancy, interlacing) == (0, 0, 0), "layers are not read here"
    at = 20
    tag, version, count, listtag = struct.unpack_from("<4sBQ4s", data, at)
    assert tag == b"KBPF" and listtag == b"TSIL"
    at += 17
    for _ in range(count):
        tag, units = struct.unpack_from("<4sI", data, at)
        assert tag == b"elif"
        at += 8
        text = data[at:at + 2 * units].decode("utf-16-le")
        at += 2 * units
        size, second, _, _ = struct.unpack_from("<qqII", data, at)
        at += 24
        name, _, attributes = text.partition("::")
        print("%s\t%s\t%d" % (name, attributes, size))
    print("compression\t%d\nredundancy\t%d\ninterlacing\t%d" % (compression, redundancy, interlacing))


if __name__ == "__main__":
    main(sys.argv[1])
