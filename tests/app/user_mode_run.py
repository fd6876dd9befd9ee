"""The run that user mode's checks drive: the fixture built by qzapp, 10 000 customers written into
its data file with sqlite3 (a hundred of them in Lyon), the recently used tables of the run's user
stored, and qz started beside a QzDEBUG.INI with DESIGN=1, its control channel given to a client.

[Customers] is t1 (Name f1, City f2, Balance f3 = its number, VIP f4 for even numbers); [Orders]
has no forms."""
import glob
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qzcontrol  # noqa: E402

# The client's preamble: the shared helpers, the channel connected.
CLIENT_PREAMBLE = """
import json, os, sys, time
sys.path.insert(0, sys.argv[4])
from user_mode_client import *
path, out, work = sys.argv[1], sys.argv[2], sys.argv[3]
work_file = lambda name: os.path.join(work, name)
channel = connect(path)
"""


def sqlite(data, sql):
	result = subprocess.run(["sqlite3", data, sql], capture_output=True, text=True)
	return result.stdout.strip() or result.stderr.strip()


class UserModeRun:
	def __init__(self, checks, qz, qzapp, fixture, work):
		self.checks, self.qz, self.qzapp, self.work = checks, qz, qzapp, work
		self.base = os.path.join(work, "out", "UserMode.qzbase")
		self.structure = os.path.join(self.base, "UserMode.QzB")
		self.data = None
		self.output = []
		if not qzcontrol.build_app(qzapp, fixture, os.path.join(work, "out")):
			return
		found = glob.glob(os.path.join(self.base, "*.QzD"))
		checks.check(len(found) == 1, f"the data file {found}")
		if not found:
			return
		fill = ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
			"INSERT INTO t1(rec, f1, f2, f3, f4) SELECT i - 1, 'C' || i, CASE WHEN i % 100 = 0 THEN 'Lyon' ELSE "
			"CASE i % 4 WHEN 0 THEN 'Paris' WHEN 1 THEN 'Nice' WHEN 2 THEN 'Lille' ELSE 'Brest' END END, i, i % 2 = 0 FROM n;")
		checks.check(sqlite(found[0], fill) == "", "the customers cannot be written")
		# The recently used tables of the run's user (1: a structure whose designer has no
		# password starts as the designer), [Customers] first.
		seed = os.path.join(work, "recent.bin")
		with open(seed, "wb") as out:
			out.write(struct.pack("<ii", 1, 2))
		put = subprocess.run([qzapp, "res", "put", self.structure, "MUTt", "-1", seed], capture_output=True, text=True)
		checks.check(put.returncode == 0, f"the recent tables cannot be stored: {put.stderr}")
		self.data = found[0]

	def sql(self, statement):
		return sqlite(self.data, statement)

	def run(self, client, timeout=240):
		"""qz run while the client drives it; the client's last line read as JSON."""
		os.makedirs(os.path.join(self.work, "bin"), exist_ok=True)
		qz = os.path.join(self.work, "bin", "qz")
		shutil.copy(self.qz, qz)
		with open(os.path.join(self.work, "bin", "QzDEBUG.INI"), "w") as ini:
			ini.write("[All]\nDESIGN=1\n")
		env = qzcontrol.run_env(self.work, os.path.join(self.work, "c.sock"))
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(self.work, "run.out")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(self.work, "run.err"), "w") as err:
			process = subprocess.Popen([qz, self.base], stdout=out, stderr=err, env=env)
			try:
				answer = qzcontrol.run_client(CLIENT_PREAMBLE + client, env["QZ_CONTROL"], run_out, self.work, HERE, timeout=timeout)
				self.checks.check(answer.returncode == 0, f"the client failed: {answer.stderr}")
				if answer.returncode == 0:
					report = json.loads(answer.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired as expired:
				self.checks.check(False, f"the client did not finish: {expired.stderr}")
			status = qzcontrol.stop(process)
		with open(os.path.join(self.work, "run.err")) as source:
			errors = source.read()
		self.checks.check(status < 128, f"qz ended with status {status}: {errors}")
		self.output = qzcontrol.log_lines(run_out)
		self.checks.check("ready 10000" in self.output, f"the start-up: {self.output}")
		return report


def run_script(name, client, verify):
	"""A check script's whole run (its arguments QZ QZAPP FIXTURE): the client drives qz, then
	verify(run, report, check) judges the report and the files; the failures are reported."""
	qz, qzapp, fixture = (os.path.realpath(a) for a in sys.argv[1:4])
	checks = qzcontrol.Checks()
	with tempfile.TemporaryDirectory() as work:
		run = UserModeRun(checks, qz, qzapp, fixture, work)
		if run.data:
			verify(run, run.run(client), checks.check)
	return checks.report(name)
