// Resources and preferences as files. The export of a structure of 20,000 resources (100 MB,
// 10 types of 2,000, spread over "Group" folders) against SQLite's shell writing the same blobs
// with writefile() into the same layout (its folders made beforehand); one run each, target
// within 1.5x. Loading a 1 MB preference file and 10,000 GetLong by path against python3's
// xml.etree.ElementTree parse and find of the same paths (each side's parser loaded before its
// clock starts); one run each, target at most its time.

#include "PythonTiming.h"
#include "ResourceStoreBench.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/markup/VXmlPrefsFile.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kTypes = 10;
constexpr sLONG kPerType = 2000;
constexpr size_t kBlobSize = 5000; // 100 MB in all
constexpr int kSections = 200;
constexpr int kValuesPerSection = 120; // about 1 MB of preferences
constexpr int kLookups = 10000;

ResType TypeOf(sLONG inIndex) { return qzbench::BenchResourceType(inIndex); }

fs::path Folder()
{
	static fs::path folder = [] {
		fs::path path = fs::temp_directory_path() / ("qz-bench-resource-files-" + std::to_string(getpid()));
		fs::create_directories(path);
		return path;
	}();
	return folder;
}

VRefPtr<VFile> FileAt(const fs::path& inPath) { return qzbench::BenchFileAt(inPath.string()); }

// A closed store of 20,000 resources of 5,000 random bytes.
std::string FilledStore()
{
	static std::string path = qzbench::FillResourceStore((Folder() / "Export.QzB").string(), kTypes, kPerType, int(kBlobSize), true);
	return path;
}

void BM_ExportResources(benchmark::State& ioState)
{
	CPseudoResManager manager;
	CPseudoResDBQz* store = manager.OpenDBQz(FileAt(FilledStore()).Get(), nullptr, true);
	if (!store) {
		ioState.SkipWithError("no store");
		return;
	}
	const fs::path out = Folder() / "exported";
	for (auto _ : ioState) {
		fs::remove_all(out);
		VRefPtr<VFolder> folder(new VFolder(VString(out.string().c_str())), false);
		const auto start = std::chrono::steady_clock::now();
		const bool exported = store->ExportResources(*folder);
		ioState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		if (!exported)
			ioState.SkipWithError("the export failed");
	}
	store->CloseAndDelete(false);
}
BENCHMARK(BM_ExportResources)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same blobs into the same layout through the SQLite shell's writefile().
void BM_SQLiteWritefile(benchmark::State& ioState)
{
	const std::string store = FilledStore();
	const fs::path out = Folder() / "written";
	std::string folders = "CREATE TEMP TABLE names(type INTEGER, folder TEXT);";
	for (auto _ : ioState) {
		fs::remove_all(out);
		for (sLONG t = 0; t < kTypes; ++t) {
			const std::string name = GetResourceTypeFolderName(TypeOf(t));
			for (int group = 0; group <= kPerType / 1000; ++group)
				fs::create_directories(out / name / ("Group" + std::to_string(group)));
			if (folders.find(name) == std::string::npos)
				folders += "INSERT INTO names VALUES(" + std::to_string(sLONG(TypeOf(t))) + ", '" + name + "');";
		}
		const fs::path script = Folder() / "writefile.sql";
		std::ofstream(script) << folders << "SELECT sum(writefile(printf('" << out.string()
							  << "/%s/Group%d/%d.blob', names.folder, t1.f2 / 1000, t1.f2), t1.f3)) FROM t1 JOIN names ON names.type = t1.f1;\n";
		const std::string command = "sqlite3 -readonly '" + store + "' < '" + script.string() + "' > /dev/null";
		const auto start = std::chrono::steady_clock::now();
		const int status = std::system(command.c_str());
		ioState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		if (status != 0)
			ioState.SkipWithError("sqlite3 did not run");
	}
}
BENCHMARK(BM_SQLiteWritefile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// About 1 MB: sections of numbered values, and the paths asked (each an existing value).
const fs::path& PreferenceFile()
{
	static fs::path path = [] {
		fs::path file = Folder() / "Preferences.xml";
		std::ofstream out(file, std::ios::binary);
		out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PreferencesQz>\n";
		for (int s = 0; s < kSections; ++s) {
			out << "  <Section" << s << ">\n";
			for (int v = 0; v < kValuesPerSection; ++v)
				out << "    <Value" << v << ">" << (s * 1000 + v) << "</Value" << v << ">\n";
			out << "  </Section" << s << ">\n";
		}
		out << "</PreferencesQz>\n";
		return file;
	}();
	return path;
}

const std::vector<std::pair<int, int>>& Lookups()
{
	static std::vector<std::pair<int, int>> lookups = [] {
		std::mt19937 random(7);
		std::vector<std::pair<int, int>> pairs;
		for (int i = 0; i < kLookups; ++i)
			pairs.emplace_back(int(random() % kSections), int(random() % kValuesPerSection));
		return pairs;
	}();
	return lookups;
}

void BM_PreferencesLoadAndGetLong(benchmark::State& ioState)
{
	std::vector<VString> paths;
	for (const auto& [section, value] : Lookups())
		paths.emplace_back(("/PreferencesQz/Section" + std::to_string(section) + "/Value" + std::to_string(value)).c_str());
	// The XML module loaded beforehand, as python3 imports its parser before its clock starts.
	VXmlPrefs warm;
	if (!warm.ParseText("<PreferencesQz/>", false)) {
		ioState.SkipWithError("the XML module did not load");
		return;
	}
	for (auto _ : ioState) {
		const auto start = std::chrono::steady_clock::now();
		VXmlPrefsFile prefs(FileAt(PreferenceFile()).Get());
		if (!prefs.Load(false)) {
			ioState.SkipWithError("the file did not load");
			return;
		}
		int64_t sum = 0;
		for (const VString& path : paths) {
			sLONG value = 0;
			if (prefs.GetLong(path, value))
				sum += value;
		}
		benchmark::DoNotOptimize(sum);
		ioState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
}
BENCHMARK(BM_PreferencesLoadAndGetLong)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_PreferencesPython3ElementTree(benchmark::State& ioState)
{
	std::string pairs;
	for (const auto& [section, value] : Lookups())
		pairs += "(" + std::to_string(section) + "," + std::to_string(value) + "),";
	qzbench::RunPythonTimed(ioState, "prefs_etree",
		"import time, xml.etree.ElementTree as ET\n"
		"def main():\n"
		"    paths = ['Section%d/Value%d' % p for p in [" + pairs + "]]\n"
		"    start = time.perf_counter()\n"
		"    root = ET.parse('" + PreferenceFile().string() + "').getroot()\n"
		"    total = sum(int(root.find(p).text) for p in paths)\n"
		"    print(time.perf_counter() - start)\n"
		"main()\n");
}
BENCHMARK(BM_PreferencesPython3ElementTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
