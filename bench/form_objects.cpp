// A form of 300 running objects (inputs, buttons, check boxes, radio buttons, drop-downs,
// texts and shapes, 1920 by 1080) drawn through their objects and painters, against a plain
// Cairo and Pango program replaying the calls they made, recorded once in the same run.
// Target: within 2x of the replay.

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

constexpr int kFormWidth = 1920;
constexpr int kFormHeight = 1080;
// 12 columns by 25 rows make the 300 objects. With steps of 160 and 43 pixels the last object ends
// at 11 * 160 + 6 + 148 = 1914 and 24 * 43 + 8 + 24 = 1064, inside the 1920 by 1080 page.
constexpr int kFormColumns = 12;
constexpr int kFormRows = 25;
constexpr VColor kFormBackground = VColor::FromRGB(0xD4D0C8);

// Runs during static initialization, before any benchmark draws text. The last argument of setenv
// is 0, so a value already in the environment is kept.
const bool sFormFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

std::string MakeFormText()
{
	// Each piece is left without its closing brace, because the position and size are appended to
	// it below.
	static const char* const kKinds[] = {
		R"("type": "input", "placeholder": "Name")",
		R"("type": "button", "text": "Save")",
		R"("type": "checkbox", "text": "Option")",
		R"("type": "radio", "text": "Choice", "radioGroup": "g")",
		R"("type": "dropdown", "choiceList": ["one", "two", "three"])",
		R"("type": "text", "text": "A label")",
		R"("type": "rectangle", "fill": "#80C0FF", "stroke": "#000080")",
		R"("type": "oval", "fill": "#FFC080", "stroke": "#804000")",
	};
	std::string objects;
	for (int row = 0; row < kFormRows; ++row)
		for (int column = 0; column < kFormColumns; ++column) {
			// Eight kinds over twelve columns shift each row by four: row 1 starts at index 12,
			// and 12 % 8 = 4 is the drop-down.
			const int index = row * kFormColumns + column;
			if (!objects.empty())
				objects += ",";
			objects += "\"o" + std::to_string(index) + "\": {" + kKinds[index % 8] + ", \"left\": " + std::to_string(column * 160 + 6) + ", \"top\": " + std::to_string(row * 43 + 8)
				+ ", \"width\": 148, \"height\": 24}";
		}
	// The first page is left empty and every object goes on the second.
	return R"({"pages": [{"objects": {}}, {"objects": {)" + objects + "}}]}";
}

// The form loaded into a context with its entry stand-in, for the whole run.
struct BenchForm {
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	// Declared after fContext because it is built with its address; members are destroyed in
	// reverse, so the context outlives the entry.
	saisierec fEntry{ &fContext };
	BenchForm()
	{
		VI_Manager::Create();
		VJSONValue value;
		(void)VJSONImporter::ParseUTF8(MakeFormText(), value);
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Bench", nullptr, value.GetObject()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		if (fInfo)
			(void)fContext.LoadForm(*fInfo, VString(), true, false, 0);
		fEntry.StartEntry();
	}
	// Used for both the timed drawing and the recording, so the background erase is among the
	// replayed calls too.
	void Paint(VGraphicContext& inContext)
	{
		inContext.EraseRect({ 0, 0, double(kFormWidth), double(kFormHeight) }, kFormBackground);
		fEntry.DrawObjects(inContext);
	}
};

// Built at the first call and shared by both benchmarks, whichever runs first. It is not deleted,
// so no form destructor runs at exit.
BenchForm& Form()
{
	static BenchForm* sForm = new BenchForm;
	return *sForm;
}

// The benchmark library may call a benchmark function several times while it settles the iteration
// count; the static keeps the recording to one paint.
const std::vector<VDrawCall>& RecordedForm()
{
	static const std::vector<VDrawCall> sCalls = [] {
		VRecordingGraphicContext recording;
		Form().Paint(recording);
		return recording.GetCalls();
	}();
	return sCalls;
}

void BM_FormObjects_Draw(benchmark::State& state)
{
	BenchForm& form = Form();
	// The page is allocated once, while a context is made in every iteration, just as the replay
	// creates a cairo_t each time over one surface.
	VRefPtr<VImage> page = VImage::Create(kFormWidth, kFormHeight);
	for (auto _ : state) {
		VImageGraphicContext context(*page);
		form.Paint(context);
	}
	benchmark::DoNotOptimize(page->GetData());
	state.counters["objects"] = double(form.fContext.GetCurrentObjects().size());
}
BENCHMARK(BM_FormObjects_Draw)->Unit(benchmark::kMillisecond);


void BM_FormObjects_PlainReplay(benchmark::State& state)
{
	// Fetched before the loop, so neither building the form nor recording it is timed.
	const std::vector<VDrawCall>& calls = RecordedForm();
	CairoReplay replay;
	cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kFormWidth, kFormHeight);
	for (auto _ : state) {
		cairo_t* cr = cairo_create(page);
		replay.Play(cr, calls);
		cairo_destroy(cr);
	}
	state.counters["calls"] = double(calls.size());
	cairo_surface_destroy(page);
}
BENCHMARK(BM_FormObjects_PlainReplay)->Unit(benchmark::kMillisecond);

} // namespace
