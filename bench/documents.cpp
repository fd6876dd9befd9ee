// Document and folder commands as methods call them, through the command table, beside
// Python 3 on the same files: folder_documents_list recursive over 100,000 documents against
// os.walk, document_text_read and document_text_write of a 100 MB text against
// open().read() and write(), and document_copy of a 1 GB document against shutil.copyfile.
// The files are made once under the temporary folder and kept for later runs. Each write and
// copy starts with the dirty pages of the one before written out (sync, untimed), so that no
// run pays for the write-back of another, and each copy with its destination removed.
//
// BM_DocumentCopyBesidePython runs both copies round by round, alternating which goes first;
// run it pinned to two cores so that Python, its child, shares them:
//   taskset -c 6,7 build/bench/bench_documents --benchmark_filter=BesidePython

#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include "CommandProcess.h"
#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kListDocuments = 474;
constexpr int32_t kCopyDocument = 541;
constexpr int32_t kReadText = 1236;
constexpr int32_t kWriteText = 1237;
constexpr int32_t kHighestCommand = 1237;
constexpr uint8_t kStarMarker = 3;
constexpr int kFolders = 100;
constexpr int kDocumentsPerFolder = 1000;
constexpr size_t kTextSize = 100 * 1000 * 1000;
constexpr size_t kCopySize = size_t(1000) * 1000 * 1000;

fs::path BenchFolder()
{
	fs::path folder = fs::temp_directory_path() / "qz_bench_documents";
	fs::create_directories(folder);
	return folder;
}

// 100 folders of 1,000 small documents each, made once.
fs::path DocumentTree()
{
	fs::path top = BenchFolder() / "tree";
	fs::path done = BenchFolder() / "tree.done";
	if (!fs::exists(done)) {
		fs::remove_all(top);
		for (int f = 0; f < kFolders; ++f) {
			fs::path folder = top / ("folder" + std::to_string(f));
			fs::create_directories(folder);
			for (int d = 0; d < kDocumentsPerFolder; ++d)
				std::ofstream(folder / ("document" + std::to_string(d) + ".txt")) << d;
		}
		std::ofstream(done) << "1";
	}
	return top;
}

// A file of inSize bytes of words and line ends, made once.
fs::path TextFile(const std::string& inName, size_t inSize)
{
	fs::path path = BenchFolder() / inName;
	std::error_code ec;
	if (fs::file_size(path, ec) == inSize)
		return path;
	std::mt19937 random(5);
	std::string chunk;
	while (chunk.size() < (1 << 20)) {
		size_t length = 2 + random() % 8;
		for (size_t i = 0; i < length; ++i)
			chunk += char('a' + random() % 26);
		chunk += random() % 12 == 0 ? '\n' : ' ';
	}
	std::ofstream out(path, std::ios::binary);
	for (size_t written = 0; written < inSize; written += chunk.size())
		out.write(chunk.data(), std::streamsize(std::min(chunk.size(), inSize - written)));
	return path;
}

void SyncUntimed(benchmark::State& ioState)
{
	ioState.PauseTiming();
	::sync();
	ioState.ResumeTiming();
}

std::unique_ptr<qzbench::CommandProcess> ReadyProcess(benchmark::State& ioState, char inVariable)
{
	auto process = std::make_unique<qzbench::CommandProcess>(inVariable);
	if (!process->IsReady(kHighestCommand)) {
		ioState.SkipWithError("the language cannot start");
		return nullptr;
	}
	return process;
}

void BM_FolderDocumentsListRecursive(benchmark::State& ioState)
{
	fs::path top = DocumentTree();
	std::unique_ptr<qzbench::CommandProcess> process = ReadyProcess(ioState, 'f');
	if (!process)
		return;
	LanguageValue array;
	MakeLanguageArrayValue(array, lkUnicodeTextArray, 0, 0);
	process->SetVariable(array);
	qzbench::TextCell folder(top.string() + "/");
	LanguageValue options;
	options.fKind = lkLongInteger;
	options.fMode = 0;
	CellSet<int32_t>(&options, kValueOffset, 1);
	for (auto _ : ioState)
		process->Call(kListDocuments, { folder.Get(), &options }, 2);
}
BENCHMARK(BM_FolderDocumentsListRecursive)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OsWalkPython3(benchmark::State& ioState)
{
	fs::path top = DocumentTree();
	qzbench::RunPythonTimed(ioState, "os_walk",
		"import os, time\n"
		"start = time.perf_counter()\n"
		"names = [os.path.join(r, f) for r, d, fs in os.walk('"
			+ top.string() + "') for f in fs]\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_OsWalkPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DocumentTextRead(benchmark::State& ioState)
{
	fs::path text = TextFile("text.txt", kTextSize);
	std::unique_ptr<qzbench::CommandProcess> process = ReadyProcess(ioState, 't');
	if (!process)
		return;
	// The variable holds the path; the text read is the call's result.
	LanguageValue path;
	path.fKind = lkUndefined;
	SetLanguageValueFromString(VString(text.string().c_str()), path);
	process->SetVariable(path);
	for (auto _ : ioState)
		process->Call(kReadText, {}, 1);
}
BENCHMARK(BM_DocumentTextRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadPython3(benchmark::State& ioState)
{
	fs::path text = TextFile("text.txt", kTextSize);
	qzbench::RunPythonTimed(ioState, "text_read",
		"import time\n"
		"start = time.perf_counter()\n"
		"text = open('"
			+ text.string() + "', encoding='utf-8').read()\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_ReadPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DocumentTextWrite(benchmark::State& ioState)
{
	fs::path source = TextFile("text.txt", kTextSize);
	std::unique_ptr<qzbench::CommandProcess> process = ReadyProcess(ioState, 't');
	if (!process)
		return;
	std::ifstream in(source, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	VString value;
	value.FromUTF8(bytes);
	LanguageValue text;
	text.fKind = lkUndefined;
	SetLanguageValueFromString(value, text);
	process->SetVariable(text);
	qzbench::TextCell path((BenchFolder() / "written.txt").string());
	for (auto _ : ioState) {
		SyncUntimed(ioState);
		process->Call(kWriteText, { path.Get() }, 2);
	}
}
BENCHMARK(BM_DocumentTextWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WritePython3(benchmark::State& ioState)
{
	fs::path text = TextFile("text.txt", kTextSize);
	qzbench::RunPythonTimed(ioState, "text_write",
		"import time\n"
		"import os\n"
		"text = open('"
			+ text.string() + "', encoding='utf-8').read()\n"
			+ "os.sync()\n"
			+ "start = time.perf_counter()\n"
			+ "open('" + (BenchFolder() / "written_py.txt").string() + "', 'w', encoding='utf-8').write(text)\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_WritePython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DocumentCopy(benchmark::State& ioState)
{
	fs::path source = TextFile("large.bin", kCopySize);
	std::unique_ptr<qzbench::CommandProcess> process = ReadyProcess(ioState, 'x');
	if (!process)
		return;
	// The variable holds the source path; the star replaces the copy of the last run.
	LanguageValue from;
	from.fKind = lkUndefined;
	SetLanguageValueFromString(VString(source.string().c_str()), from);
	process->SetVariable(from);
	qzbench::TextCell to((BenchFolder() / "copy.bin").string());
	LanguageValue star;
	MakeOperatorReferenceCell(star, kStarMarker);
	for (auto _ : ioState) {
		ioState.PauseTiming();
		fs::remove(BenchFolder() / "copy.bin");
		::sync();
		ioState.ResumeTiming();
		process->Call(kCopyDocument, { to.Get(), &star }, 1);
	}
}
BENCHMARK(BM_DocumentCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyFilePython3(benchmark::State& ioState)
{
	fs::path source = TextFile("large.bin", kCopySize);
	qzbench::RunPythonTimed(ioState, "copyfile",
		"import os, shutil, time\n"
		"if os.path.exists('"
			+ (BenchFolder() / "copy_py.bin").string() + "'): os.remove('" + (BenchFolder() / "copy_py.bin").string() + "')\n"
			+ "os.sync()\n"
			+ "start = time.perf_counter()\n"
			+ "shutil.copyfile('" + source.string() + "', '" + (BenchFolder() / "copy_py.bin").string() + "')\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_CopyFilePython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

double Median(std::vector<double> inValues)
{
	std::sort(inValues.begin(), inValues.end());
	size_t n = inValues.size();
	return n == 0 ? 0
		: n % 2   ? inValues[n / 2]
				  : (inValues[n / 2 - 1] + inValues[n / 2]) / 2;
}

// Both copies of the same document into the same folder, each from the same state: no
// destination, the source in the page cache (both read it every round), no dirty pages left
// by the round before. The iteration time is document_copy's; the counters give Python's
// median and the median and spread of the rounds' ratios.
void BM_DocumentCopyBesidePython(benchmark::State& ioState)
{
	fs::path source = TextFile("large.bin", kCopySize);
	std::unique_ptr<qzbench::CommandProcess> process = ReadyProcess(ioState, 'x');
	if (!process)
		return;
	LanguageValue from;
	from.fKind = lkUndefined;
	SetLanguageValueFromString(VString(source.string().c_str()), from);
	process->SetVariable(from);
	fs::path ours = BenchFolder() / "copy.bin", theirs = BenchFolder() / "copy_py.bin";
	qzbench::TextCell to(ours.string());
	LanguageValue star;
	MakeOperatorReferenceCell(star, kStarMarker);
	fs::path script = BenchFolder() / "copyfile_round.py";
	std::ofstream(script, std::ios::binary) << "import shutil, sys, time\n"
											   "start = time.perf_counter()\n"
											   "shutil.copyfile(sys.argv[1], sys.argv[2])\n"
											   "print(time.perf_counter() - start)\n";
	const char* python = ::access("/root/.pyenv/versions/3.11.7/bin/python3", X_OK) == 0 ? "/root/.pyenv/versions/3.11.7/bin/python3" : "python3";
	auto prepare = [&] {
		fs::remove(ours);
		fs::remove(theirs);
		::sync();
	};
	auto runOurs = [&]() -> double {
		prepare();
		auto start = std::chrono::steady_clock::now();
		process->Call(kCopyDocument, { to.Get(), &star }, 1);
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		std::error_code ec;
		return fs::file_size(ours, ec) == kCopySize ? seconds : -1;
	};
	auto runPython = [&]() -> double {
		prepare();
		double seconds = -1;
		if (FILE* pipe = popen((std::string(python) + " '" + script.string() + "' '" + source.string() + "' '" + theirs.string() + "' 2>/dev/null").c_str(), "r")) {
			if (std::fscanf(pipe, "%lf", &seconds) != 1)
				seconds = -1;
			pclose(pipe);
		}
		return seconds;
	};
	std::vector<double> oursTimes, theirTimes, ratios;
	for (auto _ : ioState) {
		bool oursFirst = oursTimes.size() % 2 == 0;
		double a = oursFirst ? runOurs() : -1;
		double b = runPython();
		if (!oursFirst)
			a = runOurs();
		if (a < 0 || b < 0) {
			ioState.SkipWithError(a < 0 ? "document_copy failed" : "python3 did not run");
			break;
		}
		ioState.SetIterationTime(a);
		oursTimes.push_back(a);
		theirTimes.push_back(b);
		ratios.push_back(a / b);
	}
	prepare();
	if (ratios.empty())
		return;
	ioState.counters["qz_median_ms"] = Median(oursTimes) * 1000;
	ioState.counters["python_median_ms"] = Median(theirTimes) * 1000;
	ioState.counters["ratio_median"] = Median(ratios);
	ioState.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
	ioState.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_DocumentCopyBesidePython)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace
