#!/usr/bin/env python3
"""Runs bench_blob_commands and sets each BLOB command beside its Python 3 counterpart.

Prints one line a pair: the command's time, Python's (or the gzip tool's) time, the ratio and
the target (gzip 1.2x, variable images 1.5x); the container methods print MB/s only. Exits 1
when a pair misses its target.
    bench/blob_compare.py [BENCH]      (default: build/bench/bench_blob_commands)
"""
import json
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
BENCH = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build")) / "bench" / "bench_blob_commands"

PAIRS = [
	("BM_BlobCompressGzipBest", "BM_ZlibCompress9Python3", 1.2),
	("BM_BlobCompressGzipBest", "BM_GzipTool9", 1.2),
	("BM_BlobCompressGzipFastest", "BM_ZlibCompress1Python3", 1.2),
	("BM_BlobCompressGzipFastest", "BM_GzipTool1", 1.2),
	("BM_BlobExpandGzip", "BM_ZlibDecompressPython3", 1.2),
	("BM_BlobWriteVariableLongArray", "BM_PickleDumpsLongsPython3", 1.5),
	("BM_BlobReadVariableLongArray", "BM_PickleLoadsLongsPython3", 1.5),
	("BM_BlobWriteVariableTextArray", "BM_PickleDumpsTextsPython3", 1.5),
	("BM_BlobReadVariableTextArray", "BM_PickleLoadsTextsPython3", 1.5),
]
RATES = ["BM_BlobCompressContainerAR", "BM_BlobCompressContainerLZ3A", "BM_BlobExpandContainerAR", "BM_BlobExpandContainerLZ3A",
	"BM_BlobCompressGzipBest", "BM_BlobCompressGzipFastest", "BM_BlobExpandGzip"]


def main():
	output = subprocess.run([str(BENCH), "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
	runs = {b["name"].split("/")[0]: b for b in json.loads(output)["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
	missed = 0
	for ours, theirs, target in PAIRS:
		if ours not in runs or theirs not in runs or runs[theirs].get("error_occurred"):
			print(f"{ours:32} no comparison ({theirs} did not run)")
			continue
		a, b = runs[ours]["real_time"], runs[theirs]["real_time"]
		ratio = a / b if b else float("inf")
		verdict = "ok" if ratio <= target else "MISSED"
		missed += ratio > target
		print(f"{ours:32} {a:10.1f} ms  {theirs:28} {b:10.1f} ms  {ratio:5.2f}x (target {target}x) {verdict}")
	for name in RATES:
		if name in runs and "bytes_per_second" in runs[name]:
			print(f"{name:32} {runs[name]['bytes_per_second'] / 1e6:8.1f} MB/s")
	return 1 if missed else 0


if __name__ == "__main__":
	sys.exit(main())
