#!/usr/bin/env python3
"""Beeps and sounds of a user's application under qz, headless: sound_beep(0) rings nothing,
sound_beep and sound_beep(3) ring once each (the control channel's count), and sound_play of a
WAV file writes its samples through SDL's disk audio driver, as Python's wave module reads them
from the file; a file that is no sound plays nothing and the success flag is still set.
usage: sound_checks.py QZ QZAPP EXAMPLES_DIR"""
import math
import os
import shutil
import struct
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, EXAMPLES = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
work = tempfile.mkdtemp()
try:
    tone = os.path.join(work, "tone.wav")
    with wave.open(tone, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(11025)
        out.writeframes(b"".join(struct.pack("<hh", int(9000 * math.sin(i / 7)), int(5000 * math.cos(i / 5))) for i in range(2205)))
    with open(os.path.join(work, "noise.wav"), "wb") as out:
        out.write(b"not a sound at all")
    src = os.path.join(work, "src")
    shutil.copytree(os.path.join(EXAMPLES, "shop"), src)
    with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
        out.write('sound_beep(0)\nsound_beep\nsound_beep(3)\nOK:=0\nsound_play("%s")\nevent_log_write(1;"played "+value_to_text(OK))\n'
                  'OK:=0\nsound_play("%s")\nevent_log_write(1;"noise "+value_to_text(OK))\n' % (tone, os.path.join(work, "noise.wav")))
    if qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
        raw = os.path.join(work, "sdlaudio.raw")
        os.environ["SDL_AUDIODRIVER"] = "disk"
        os.environ["SDL_DISKAUDIOFILE"] = raw
        os.environ["SDL_DISKAUDIODELAY"] = "0"
        client = ("import json, sys\nfrom qzcontrol import connect, wait_line\nc = connect(sys.argv[1])\n"
                  "wait_line(sys.argv[2], 'noise ')\nprint(json.dumps(c.ask(do='beeps')))\n")
        report, lines, errors = qzcontrol.run_with_client(checks, QZ, os.path.join(work, "out", "Shop.qzbase"), work, client)
        checks.check(report.get("ok") and report.get("beeps") == 2, "two beeps counted: %s" % report)
        checks.check("played 1" in lines and "noise 1" in lines, "the success flag set after each sound: %s" % lines)
        with wave.open(tone) as source:
            frames = source.readframes(source.getnframes())
        written = open(raw, "rb").read() if os.path.exists(raw) else b""
        # A device opens paused, and SDL feeds a paused device silence: under load a buffer of
        # it may come before the samples.
        start = written.find(frames)
        checks.check(start >= 0 and not written[:start].strip(b"\0"),
                     "the device got the file's samples after nothing but silence (%d bytes of %d, at %d)" % (len(written), len(frames), start))
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(checks.report("sound_checks"))
