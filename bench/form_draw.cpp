// A 1280 by 800 form of 200 objects (inputs, buttons, static texts, lines and group boxes)
// painted whole through saisierec::Draw into its window's back buffer, and repainted after one
// field changed (its 100 by 20 rectangle invalidated), each against a plain Cairo and Pango
// program replaying the calls the same paint made, recorded once in the same run.
// Targets: the full paint within 1.5x of its replay; the repaint within 2x of its replay and
// under 5 % of the full paint.

#include "forms/context/VFormComposition.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/entry/saisierec.h"
#include "widgets/painters/VI_Manager.h"

#include "CairoReplay.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VWindow.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kColumns = 10;
constexpr int kRows = 20;

const bool sFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

// Ten columns of 128 pixels, twenty rows of 40: the field of row 0, column 0 is the one that
// changes.
std::string MakeFormText()
{
	static const char* const kKinds[] = {
		R"("type": "input", "width": 100, "height": 20)",
		R"("type": "button", "text": "Save", "width": 100, "height": 22)",
		R"("type": "text", "text": "A label", "width": 100, "height": 18)",
		R"("type": "line", "stroke": "#000000", "width": 100, "height": 0)",
		R"("type": "groupBox", "text": "Group", "width": 110, "height": 34)",
	};
	std::string objects;
	for (int row = 0; row < kRows; ++row)
		for (int column = 0; column < kColumns; ++column) {
			const int index = row * kColumns + column;
			if (!objects.empty())
				objects += ",";
			objects += "\"o" + std::to_string(index) + "\": {" + kKinds[index % 5] + ", \"left\": " + std::to_string(column * 128 + 10) + ", \"top\": " + std::to_string(row * 40 + 8) + "}";
		}
	return R"({"pages": [{"objects": {}}, {"objects": {)" + objects + "}}]}";
}

struct BenchForm {
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
	BenchForm()
	{
		VI_Manager::Create();
		VJSONValue value;
		(void)VJSONImporter::ParseUTF8(MakeFormText(), value);
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Bench", nullptr, value.GetObject()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		if (fInfo)
			(void)fContext.LoadForm(*fInfo, VString(), true, false, 0);
		const VRect content = VRect::FromSize(0, 0, kWidth, kHeight);
		fWindow = VWindowMgr::Get().NewWindow(content, content, 0);
		fContext.SetWindowSize(kWidth, kHeight);
		fEntry.SetWindow(fWindow);
		fEntry.StartEntry();
		(void)fEntry.GotoObject(nullptr); // no caret or focus ring in the paints
	}
	// A paint of the region through the composition into the window's back buffer.
	void Paint(const VRegion& inRegion)
	{
		std::unique_ptr<VImageGraphicContext> context = fWindow->NewContentContext();
		fEntry.Draw(context.get(), inRegion);
		fWindow->ValidateAll();
	}
	// The calls the same paint makes, without the back buffer.
	std::vector<VDrawCall> Record(const VRegion& inRegion)
	{
		VRecordingGraphicContext recording;
		fEntry.PrepareComposition();
		VFormComposition* composition = fContext.GetComposition();
		composition->SetUseBackBuffer(false);
		fEntry.Draw(&recording, inRegion);
		composition->SetUseBackBuffer(true);
		return recording.GetCalls();
	}
};

BenchForm& Form()
{
	static BenchForm* sForm = new BenchForm;
	return *sForm;
}

VRegion WholeForm() { return VRegion(VRect::FromSize(0, 0, kWidth, kHeight)); }
VRegion ChangedField() { return VRegion(VRect::FromSize(10, 8, 100, 20)); }

void PaintThrough(benchmark::State& state, const VRegion& inRegion)
{
	BenchForm& form = Form();
	for (auto _ : state)
		form.Paint(inRegion);
	benchmark::DoNotOptimize(form.fWindow->GetBackBuffer().GetData());
	state.counters["objects"] = double(form.fContext.GetCurrentObjects().size());
}

void Replay(benchmark::State& state, const VRegion& inRegion)
{
	const std::vector<VDrawCall> calls = Form().Record(inRegion);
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

void BM_FormDraw_FullPaint(benchmark::State& state) { PaintThrough(state, WholeForm()); }
BENCHMARK(BM_FormDraw_FullPaint)->Unit(benchmark::kMillisecond);

void BM_FormDraw_FullPaintPlainReplay(benchmark::State& state) { Replay(state, WholeForm()); }
BENCHMARK(BM_FormDraw_FullPaintPlainReplay)->Unit(benchmark::kMillisecond);

void BM_FormDraw_FieldRepaint(benchmark::State& state) { PaintThrough(state, ChangedField()); }
BENCHMARK(BM_FormDraw_FieldRepaint)->Unit(benchmark::kMicrosecond);

void BM_FormDraw_FieldRepaintPlainReplay(benchmark::State& state) { Replay(state, ChangedField()); }
BENCHMARK(BM_FormDraw_FieldRepaintPlainReplay)->Unit(benchmark::kMicrosecond);

} // namespace
