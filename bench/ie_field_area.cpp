// The import editor's field area over a delimited file of 200 columns: its 200 rows drawn over
// the 50-line preview into an image, against a plain Cairo and Pango program replaying the
// calls the same drawing made (recorded once in the same run); and the rows and preview built
// again after a change of the format's options (the file analysed again, the rows laid out,
// the first 50 lines read into them), against Python's csv reading the same 50 lines of 200
// columns. Targets: the drawing within 2x of its replay, the rebuild within 5x of Python.

#include "CairoReplay.h"
#include "PythonTiming.h"

#include "importexport/editor/FieldArea.h"
#include "importexport/editor/ImportExportDelegate.h"
#include "importexport/engine/IE.h"
#include "importexport/engine/IE_Settings.h"
#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kColumns = 200;
constexpr int kLines = 80;
constexpr int kRowWidth = 80; // the 200 rows fit one image

const bool sFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

std::string FilePath() { return (std::filesystem::temp_directory_path() / "qz_bench_ie_field_area.txt").string(); }

void WriteFile()
{
	std::ofstream out(FilePath(), std::ios::binary);
	for (int line = 0; line < kLines; ++line) {
		for (int column = 0; column < kColumns; ++column)
			out << (column ? "\t" : "") << "v" << line << "_" << column;
		out << "\n";
	}
}

struct BenchArea {
	IE_Settings fSettings{ 0, true, nullptr, nullptr };
	std::unique_ptr<IE_ImportDelegate> fController;
	BenchArea()
	{
		WriteFile();
		fSettings.fFieldDelimiter = "\t";
		fSettings.fRecordDelimiter = "\n";
		fSettings.SetFilePath(FilePath());
		if (!fSettings.CreateImportEngine(false) || fSettings.GetEngine()->Analyze() != kIEOK)
			std::abort();
		fController = std::make_unique<IE_ImportDelegate>(true, &fSettings, true);
		Layout();
	}
	IE_PlugIn& Area() const { return fController->GetFieldArea(); }
	void Layout()
	{
		IE_PlugIn& area = Area();
		area.SyncRows();
		for (size_t i = 0; i < area.CountRows(); ++i)
			area.SetRowWidth(i, kRowWidth);
		area.PlaceRowsFrom(0);
	}
	VRect Bounds() const
	{
		const int lineHeight = int(Area().GetFileView().GetFont().GetLineHeight() + 0.5) + 1;
		return VRect::FromSize(0, 0, kColumns * kRowWidth, Area().GetHeaderHeight() + 50 * lineHeight);
	}
	// A change of the options: the columns read again, laid out, their first lines loaded.
	void Rebuild()
	{
		IE* engine = fSettings.GetEngine();
		engine->ReleaseConverters();
		fSettings.FreeImportItems();
		engine->PrepareDelimiters();
		(void)engine->Analyze();
		Layout();
		sLONG blockStart = 0;
		(void)fController->LoadPreviewLines(0, kIEPreviewMaxLines, blockStart);
	}
};

BenchArea& Bench()
{
	static BenchArea* sBench = new BenchArea;
	return *sBench;
}

void BM_IEFieldArea_Draw(benchmark::State& state)
{
	BenchArea& bench = Bench();
	const VRect bounds = bench.Bounds();
	VRefPtr<VImage> image = VImage::Create(sLONG(bounds.GetWidth()), sLONG(bounds.GetHeight()));
	for (auto _ : state) {
		VImageGraphicContext context(*image);
		bench.Area().Draw(context, bounds);
	}
	state.counters["rows"] = double(bench.Area().CountRows());
}
BENCHMARK(BM_IEFieldArea_Draw)->Unit(benchmark::kMillisecond);

void BM_IEFieldArea_DrawPlainReplay(benchmark::State& state)
{
	BenchArea& bench = Bench();
	const VRect bounds = bench.Bounds();
	VRecordingGraphicContext recording;
	bench.Area().Draw(recording, bounds);
	ReplayEachIteration(state, recording.GetCalls(), int(bounds.GetWidth()), int(bounds.GetHeight()));
}
BENCHMARK(BM_IEFieldArea_DrawPlainReplay)->Unit(benchmark::kMillisecond);

void BM_IEFieldArea_RebuildAfterFormatChange(benchmark::State& state)
{
	BenchArea& bench = Bench();
	for (auto _ : state)
		bench.Rebuild();
	state.counters["rows"] = double(bench.Area().CountRows());
}
BENCHMARK(BM_IEFieldArea_RebuildAfterFormatChange)->Unit(benchmark::kMicrosecond);

void BM_IEFieldArea_PythonCsvFirstLines(benchmark::State& state)
{
	(void)Bench();
	const std::string program = "import csv, time\n"
								"t = time.perf_counter()\n"
								"with open('" +
		FilePath() +
		"', newline='') as f:\n"
		"    reader = csv.reader(f, delimiter='\\t')\n"
		"    rows = [next(reader) for _ in range(50)]\n"
		"assert len(rows[0]) == 200\n"
		"print(time.perf_counter() - t)\n";
	qzbench::RunPythonTimed(state, "ie_field_area", program);
}
BENCHMARK(BM_IEFieldArea_PythonCsvFirstLines)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
