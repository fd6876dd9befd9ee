"""A pair of pseudo-terminals joined by socat for the serial channel's checks: qzlang's port 1
is one end (the "[Serial] 1=PATH" of a Qz.INI in a configuration folder of the run's own), the
check talks on the other."""
import contextlib
import os
import subprocess
import time


@contextlib.contextmanager
def serial_pair(work):
	"""Yields the two ends' paths and the configuration folder to give qzlang as
	XDG_CONFIG_HOME; socat ends with the block."""
	a, b = os.path.join(work, "a"), os.path.join(work, "b")
	socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b], stderr=subprocess.DEVNULL)
	try:
		for _ in range(100):
			if os.path.exists(a) and os.path.exists(b):
				break
			time.sleep(0.05)
		config = os.path.join(work, "config")
		os.makedirs(os.path.join(config, "qzlang"))
		with open(os.path.join(config, "qzlang", "Qz.INI"), "w") as out:
			out.write(f"[Serial]\n1={a}\n")
		yield a, b, config
	finally:
		socat.terminate()
		socat.wait(10)
