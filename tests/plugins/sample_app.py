"""A fixture application with the sample plug-in in its "LinQzX" folder (not writable by group
or others, as loading asks), run by qz on the control channel while a client drives it."""
import json
import os
import shutil
import sys
import tempfile

import qzcontrol


def run_sample_app(checks, qz, qzapp, fixture, sample, work, client, methods, start, forms=None):
	"""The fixture with the forms (name: description) and methods (name: text) added and the
	line start at the end of its start-up method, built and run with the client.
	The client's report, the run's lines, its standard error and the sample's log lines; None
	when the build fails."""
	source = os.path.join(work, "src")
	shutil.copytree(fixture, source)
	shutil.copytree(sample, os.path.join(source, "LinQzX", "Sample"))
	for root, dirs, files in os.walk(os.path.join(source, "LinQzX")):
		for name in dirs + files:
			os.chmod(os.path.join(root, name), os.stat(os.path.join(root, name)).st_mode & ~0o022)
	for name, description in (forms or {}).items():
		with open(os.path.join(source, "Forms", name + ".json"), "w") as out:
			json.dump(description, out)
	for name, text in methods.items():
		with open(os.path.join(source, "methods", name + ".qzm"), "w") as out:
			out.write(text)
	with open(os.path.join(source, "database", "onStartup.qzm"), "a") as startup:
		startup.write(start + "\n")
	out_dir = os.path.join(work, "out")
	if not qzcontrol.build_app(qzapp, source, out_dir):
		return None
	sample_log = os.path.join(work, "sample.log")

	def edit(env):
		env["QZ_SAMPLE_LOG"] = sample_log
		env.pop("QZ_DISPLAY", None)

	report, lines, errors = qzcontrol.run_with_client(checks, qz, os.path.join(out_dir, "Entries.qzbase"), work, client, edit_env=edit)
	sample_lines = open(sample_log).read().split("\n") if os.path.exists(sample_log) else []
	return report, lines, errors, sample_lines


def run_sample_check(checks, client, methods, start, forms=None):
	"""run_sample_app for a check given QZ QZAPP FIXTURE SAMPLE_BUNDLE, in a folder of its own
	($QZ_CHECK_WORK when set); exits 1 when the build fails."""
	qz, qzapp, fixture, sample = (os.path.realpath(a) for a in sys.argv[1:5])
	with tempfile.TemporaryDirectory() as temporary:
		ran = run_sample_app(checks, qz, qzapp, fixture, sample, os.environ.get("QZ_CHECK_WORK") or temporary, client, methods, start, forms)
	if ran is None:
		sys.exit(1)
	return ran
