// An array list box of a million rows and five columns (text, long, real, date, boolean)
// filling a 1280 by 800 window, scrolled a page and repainted into the window's back buffer,
// against a plain Cairo and Pango program replaying the calls of one such repaint (the visible
// cells' backgrounds, texts and grid lines) into an image surface of the same size, recorded
// in the same run. Target: within 2x.
// Memory: the resident growth per row of the five arrays alone, of the list box over them
// (activated and painted) beyond the arrays (target: within 1.2x of the arrays' own), and of
// per-row heights (the sum tree and the row maps; target: at most 16 bytes a row).
// QZ_BENCH_ROWS and QZ_BENCH_PAGES change the row count and the pages scrolled.

#include "forms/context/VFormComposition.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "CairoReplay.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProcess.h"
#include "platform/base/VTime.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// QZ_BENCH_ROWS changes the row count.
const int32_t kRows = [] {
	const char* rows = std::getenv("QZ_BENCH_ROWS");
	return rows && std::atoi(rows) > 0 ? int32_t(std::atoi(rows)) : 1000000;
}();
// QZ_BENCH_PAGES changes the number of pages scrolled.
const int kPages = [] {
	const char* pages = std::getenv("QZ_BENCH_PAGES");
	return pages && std::atoi(pages) > 0 ? std::atoi(pages) : 1000;
}();

const bool sFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

const char* const kForm = R"({"pages": [{"objects": {
	"lb": {"type": "listbox", "left": 0, "top": 0, "width": 1280, "height": 800, "rowHeight": "20px", "alternateFill": "#EEEEEE",
		"columns": [{"name": "cText", "width": 300}, {"name": "cLong", "width": 200}, {"name": "cReal", "width": 250},
			{"name": "cDate", "width": 250}, {"name": "cBool", "width": 200}]}}}]})";

// Resident bytes now.
double ResidentBytes()
{
	long pages = 0, resident = 0;
	if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
		if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		std::fclose(statm);
	}
	return double(resident) * double(sysconf(_SC_PAGESIZE));
}

struct BenchListBox {
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
	VFormGrid_Array* fGrid = nullptr;
	double fArraysBytes = 0;
	double fListBoxBytes = 0;
	double fHeightsBytes = 0;

	BenchListBox()
	{
		VI_Manager::Create();
		VJSONValue value;
		(void)VJSONImporter::ParseUTF8(kForm, value);
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Bench", nullptr, value.GetObject()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		if (!fInfo || !fContext.LoadForm(*fInfo, VString(), true, false, 0))
			return;
		fGrid = dynamic_cast<VFormGrid_Array*>(fContext.FindReferencedFormObject("lb"));
		if (!fGrid)
			return;
		fGrid->FinishLoading();
		const double start = ResidentBytes();
		Fill();
		const double filled = ResidentBytes();
		fArraysBytes = filled - start;
		const VRect content = VRect::FromSize(0, 0, kWidth, kHeight);
		fWindow = VWindowMgr::Get().NewWindow(content, content, 0);
		fContext.SetWindowSize(kWidth, kHeight);
		fEntry.SetWindow(fWindow);
		fEntry.StartEntry();
		(void)fEntry.GotoObject(nullptr);
		fGrid->ApplyLinkState({ 20, kRows, 0 });
		Paint();
		const double shown = ResidentBytes();
		fListBoxBytes = shown - filled;
		// Per-row heights: the sum tree and the row maps for every row.
		(void)fGrid->GetGridView()->GetRowsHeights().SetRowHeight(0, 20, true);
		fHeightsBytes = ResidentBytes() - shown;
		fGrid->GetGridView()->GetRowsHeights().Reset();
		fGrid->GetGridView()->RowLayoutChanged();
	}
	VDataSource_array Column(int32_t inColumn, uint8_t inKind)
	{
		VDataSource_array array(fGrid->GetGridView()->GetGridColumn(inColumn)->GetData()->GetDataSource(0));
		(void)array.Resize(kRows, inKind, 0, false);
		return array;
	}
	void Fill()
	{
		VDataSource_array texts = Column(1, lkTextArray);
		VDataSource_array longs = Column(2, lkLongArray);
		VDataSource_array reals = Column(3, lkRealArray);
		VDataSource_array dates = Column(4, lkDateArray);
		VDataSource_array booleans = Column(5, lkBooleanArray);
		for (int32_t i = 1; i <= kRows; ++i) {
			(void)texts.SetElementString(i, VString(("Row " + std::to_string(i)).c_str()));
			(void)longs.SetElementLong(i, i * 7);
			(void)reals.SetElementReal(i, i * 1.25);
			VTime time;
			time.FromMillisecondsSince1970(sLONG8(i % 20000) * 86400000LL);
			(void)dates.SetElementVValue(i, time);
			(void)booleans.SetElementBoolean(i, i % 3 == 0);
		}
		for (VDataSource_array* array : { &texts, &longs, &reals, &dates, &booleans })
			(void)array->Flush();
	}
	void ScrollToPage(int inPage)
	{
		const double page = fGrid->GetGridView()->GetUserFrame()->GetHeight();
		fGrid->ScrollView(0, int32_t(double(inPage % kPages) * page), false);
	}
	void Paint()
	{
		std::unique_ptr<VImageGraphicContext> context = fWindow->NewContentContext();
		fEntry.Draw(context.get(), VRegion(VRect::FromSize(0, 0, kWidth, kHeight)));
		fWindow->ValidateAll();
	}
	std::vector<VDrawCall> Record()
	{
		VRecordingGraphicContext recording;
		fEntry.PrepareComposition();
		VFormComposition* composition = fContext.GetComposition();
		composition->SetUseBackBuffer(false);
		fEntry.Draw(&recording, VRegion(VRect::FromSize(0, 0, kWidth, kHeight)));
		composition->SetUseBackBuffer(true);
		return recording.GetCalls();
	}
};

BenchListBox& ListBox()
{
	static BenchListBox* sListBox = new BenchListBox;
	return *sListBox;
}

void BM_GridScroll_PageRepaint(benchmark::State& state)
{
	BenchListBox& box = ListBox();
	if (!box.fGrid) {
		state.SkipWithError("no list box");
		return;
	}
	int page = 1;
	for (auto _ : state) {
		box.ScrollToPage(page++);
		box.Paint();
	}
	benchmark::DoNotOptimize(box.fWindow->GetBackBuffer().GetData());
	state.counters["rows"] = double(box.fGrid->GetRowCount());
	state.counters["arraysBytesPerRow"] = box.fArraysBytes / kRows;
	state.counters["listBoxBytesPerRow"] = box.fListBoxBytes / kRows;
	state.counters["heightsBytesPerRow"] = box.fHeightsBytes / kRows;
}
BENCHMARK(BM_GridScroll_PageRepaint)->Unit(benchmark::kMillisecond)->Iterations(kPages);

void BM_GridScroll_PlainReplay(benchmark::State& state)
{
	BenchListBox& box = ListBox();
	if (!box.fGrid) {
		state.SkipWithError("no list box");
		return;
	}
	box.ScrollToPage(kPages / 2);
	const std::vector<VDrawCall> calls = box.Record();
	CairoReplay replay;
	cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	for (auto _ : state) {
		cairo_t* cr = cairo_create(page);
		replay.Play(cr, calls);
		cairo_destroy(cr);
	}
	state.counters["calls"] = double(calls.size());
	cairo_surface_destroy(page);
}
BENCHMARK(BM_GridScroll_PlainReplay)->Unit(benchmark::kMillisecond);

} // namespace
