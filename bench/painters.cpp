// The contact sheet (312 widgets of every appearance class in five states, 1920 by 1080)
// painted through the widget painters, against a plain Cairo and Pango program replaying the
// calls the painters made, recorded once in the same run. Target: within 1.5x of the replay.

#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include "CairoReplay.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Lays out a grid of widgets and times painting it through the widget painter, then times Cairo
// replaying the same drawing. One paint routine serves both an image context and a recording
// context, so the replayed calls come from the code being measured. The recording is made once,
// before the replay's loop starts. Row picks a widget's appearance and column its state.
constexpr int kSheetWidth = 1920;
constexpr int kSheetHeight = 1080;
constexpr int kSheetColumns = 12;
constexpr int kSheetRows = 26; // one appearance class a row
constexpr double kSheetCellWidth = 160;
// 26 rows of 41 take 1066 of the 1080 available, and 12 columns of 160 fill the width exactly.
constexpr double kSheetCellHeight = 41;
constexpr VColor kSheetBackground = VColor::FromRGB(0xD4D0C8);

const bool sSheetFontsChosen = [] {
	// Set before any text is drawn, so that painting, recording and replay find the same fonts.
	// Values already in the environment win.
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

// A widget with the blocks it points to, kept in place for the whole run.
struct BenchWidget {
	VIObj fObject;
	VI_ThermoRulerInfoBlock fThermo;
	VI_ScrollBarInfoBlock fScroll{ 0, 100, 10, 30 };
	VI_TabInfoBlock fTabs;
	VI_BevelInfoBlock fBevel;
};

std::vector<std::unique_ptr<BenchWidget>> MakeSheet()
{
	// Indexed by row, in step with fAppearance, so a new row needs an entry here and a larger
	// kSheetRows.
	static constexpr sBYTE kKinds[kSheetRows] = { 0, 0, 0, 0, 2, 3, 4, 4, 0, 0, 0, 12, 13, 14, 21, 18, 22, 29, 16, 25, 32, 8, 9, 27, 13, 5 };
	static constexpr sLONG kBevelStyles[5] = { 2, 3, 11, 6, 7 };
	std::vector<std::unique_ptr<BenchWidget>> widgets;
	for (int row = 0; row < kSheetRows; ++row) {
		for (int column = 0; column < kSheetColumns; ++column) {
			// The object keeps raw pointers to its sibling blocks, so a widget must not move once
			// they are set. Held by unique_ptr, it stays put when the vector grows.
			auto widget = std::make_unique<BenchWidget>();
			VIObj& object = widget->fObject;
			// Twelve columns over five states show states 0 and 1 three times and the others
			// twice.
			const int state = column % 5;
			object.fAppearance = sWORD(row);
			object.fWidgetKind = kKinds[row];
			object.fTitle = VString(row == kVIGroupBox ? "Group" : "Title");
			// Only boolean fields in states 0, 2 and 4 get the two labels; all other widgets get
			// an empty format.
			object.fFormat = VString(row == kVIBooleanField && state % 2 == 0 ? "Yes;No" : "");
			object.fBorderStyle = sWORD(row == kVITabControl ? 0 : 1 + state);
			object.fValue = state % 3;
			object.fCornerRadius = 6;
			object.fGridColumns = 4;
			object.fGridRows = 2;
			// Runs 0, 25, 50, 75, 100 over the five states, with graduations only at the last.
			widget->fThermo.fValue = 25.0 * state;
			widget->fThermo.fGraduation = state == 4;
			widget->fThermo.fGraduationCount = 5;
			for (const char* label : { "One", "Two", "Three" }) {
				VI_TabInfo tab;
				tab.fLabel = VString(label);
				widget->fTabs.fTabs.push_back(tab);
			}
			// Gives 0, 1, 2, 0, 1, which stays within the three tabs added above.
			widget->fTabs.fSelected = state % 3;
			widget->fBevel.fBevelStyle = kBevelStyles[state];
			object.fThermoInfo = &widget->fThermo;
			object.fScrollInfo = &widget->fScroll;
			object.fTabInfo = &widget->fTabs;
			object.fBevelInfo = &widget->fBevel;
			const VRect cell = VRect::FromSize(column * kSheetCellWidth, row * kSheetCellHeight, kSheetCellWidth, kSheetCellHeight);
			VRect rect = cell.Inset(6, 6);
			// These two are reduced to zero height at the middle of the cell. The floor keeps them
			// on a whole coordinate: 6 and 35 average 20.5, which becomes 20.
			if (row == kVILine || row == kVISplitter)
				rect.fTop = rect.fBottom = std::floor((rect.fTop + rect.fBottom) / 2);
			else if (row == kVIStepper)
				rect = VRect::FromSize(rect.fLeft, rect.fTop, 17, 23);
			object.SetFrameFromRect(rect);
			// State 0 keeps the default flags, so each row also has a plain widget to compare
			// with.
			switch (state) {
				case 1: object.fFlags &= uBYTE(~kVIObjEnabled); break;
				case 2: object.fMouseState = 1; break;
				case 3: object.fFlags |= kVIObjCurrent | kVIObjShowFocus; break;
				case 4: object.fFlags |= kVIObjDefault; break;
				default: break;
			}
			widgets.push_back(std::move(widget));
		}
	}
	return widgets;
}

GCVI_Handler_WindowsClassic& SheetPainter()
{
	// Created on first use and never deleted, so loading the pictures happens once and no
	// destructor runs at exit.
	static GCVI_Handler_WindowsClassic* sPainter = [] {
		auto* painter = new GCVI_Handler_WindowsClassic;
		painter->Init();
		painter->LoadPictures();
		return painter;
	}();
	return *sPainter;
}

void PaintSheet(VGraphicContext& inContext, std::vector<std::unique_ptr<BenchWidget>>& ioWidgets)
{
	// The page is reused between passes, so this covers the previous sheet before the widgets are
	// painted.
	inContext.EraseRect({ 0, 0, double(kSheetWidth), double(kSheetHeight) }, kSheetBackground);
	for (auto& widget : ioWidgets)
		GCVI_Handler::DrawObject(SheetPainter(), inContext, widget->fObject, 0);
}

const std::vector<VDrawCall>& RecordedSheet()
{
	// The lambda returns the list by value, so the calls outlive the recording context that
	// gathered them.
	static const std::vector<VDrawCall> sCalls = [] {
		std::vector<std::unique_ptr<BenchWidget>> widgets = MakeSheet();
		VRecordingGraphicContext recording;
		PaintSheet(recording, widgets);
		return recording.GetCalls();
	}();
	return sCalls;
}

void BM_ContactSheet_Painters(benchmark::State& state)
{
	std::vector<std::unique_ptr<BenchWidget>> widgets = MakeSheet();
	VRefPtr<VImage> page = VImage::Create(kSheetWidth, kSheetHeight);
	for (auto _ : state) {
		VImageGraphicContext context(*page);
		PaintSheet(context, widgets);
	}
	benchmark::DoNotOptimize(page->GetData());
	// Reports 312, the 12 columns times 26 rows.
	state.counters["widgets"] = double(widgets.size());
}
BENCHMARK(BM_ContactSheet_Painters)->Unit(benchmark::kMillisecond);


void BM_ContactSheet_PlainReplay(benchmark::State& state)
{
	// Fetched before the loop, so neither building the widgets nor recording them is timed.
	const std::vector<VDrawCall>& calls = RecordedSheet();
	// One replay object serves all passes, so anything it keeps between calls to Play is carried
	// over.
	CairoReplay replay;
	cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, kSheetHeight);
	for (auto _ : state) {
		cairo_t* cr = cairo_create(page);
		replay.Play(cr, calls);
		cairo_destroy(cr);
	}
	state.counters["calls"] = double(calls.size());
	cairo_surface_destroy(page);
}
BENCHMARK(BM_ContactSheet_PlainReplay)->Unit(benchmark::kMillisecond);

} // namespace
