// 300 display-only text inputs (drawn without edit views), each showing its own value, drawn
// through their objects and the input painter into an image, against a plain Cairo and Pango
// program drawing the same texts in the same boxes (background, one-pixel frame, clipped text
// at the same baseline). Target: within 1.5x of the plain program. The same 300 inputs made
// enterable (unfocused, each drawn through the view it gets when put in its window) are
// measured beside them.

#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "widgets/painters/VI_Manager.h"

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
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kInputsWidth = 1280;
constexpr int kInputsHeight = 800;
constexpr int kInputsColumns = 10;
constexpr int kInputsRows = 30;
constexpr int kInputWidth = 120;
constexpr int kInputHeight = 20;

const bool sInputsFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

double InputLeft(int inIndex) { return (inIndex % kInputsColumns) * 128 + 4; }
double InputTop(int inIndex) { return (inIndex / kInputsColumns) * 26 + 4; }

// Each input's own value: a name and a number, some longer than the box.
std::string InputValue(int inIndex)
{
	static const char* const kWords[] = { "Alder", "Birch street", "Cedar", "Douglas fir 1200", "Elm", "Fir and pine together" };
	return std::string(kWords[inIndex % 6]) + " " + std::to_string(inIndex * 37);
}

std::string MakeInputsFormText()
{
	std::string objects;
	for (int index = 0; index < kInputsColumns * kInputsRows; ++index) {
		if (!objects.empty())
			objects += ",";
		objects += "\"i" + std::to_string(index) + "\": {\"type\": \"input\", \"left\": " + std::to_string(int(InputLeft(index))) + ", \"top\": " + std::to_string(int(InputTop(index))) + ", \"width\": " + std::to_string(kInputWidth) + ", \"height\": " + std::to_string(kInputHeight) + "}";
	}
	return R"({"pages": [{"objects": {}}, {"objects": {)" + objects + "}}]}";
}

struct InputsForm {
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	int fValues = 0;
	int fViews = 0;
	explicit InputsForm(bool inEnterable)
	{
		VI_Manager::Create();
		VJSONValue value;
		(void)VJSONImporter::ParseUTF8(MakeInputsFormText(), value);
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Inputs", nullptr, value.GetObject()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		if (fInfo)
			(void)fContext.LoadForm(*fInfo, VString(), true, false, 0);
		fEntry.StartEntry();
		// Each value typed in and committed, then the focus left; the display-only inputs are
		// then made so and put in the window again (which gives them no view).
		for (int index = 0; index < kInputsColumns * kInputsRows; ++index) {
			auto* input = dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(("i" + std::to_string(index)).c_str())));
			if (!input || !fEntry.GotoObject(input))
				continue;
			for (char c : InputValue(index))
				fEntry.KeyDown(uint32_t(uint8_t(c)), 0);
			(void)fEntry.GotoObject(nullptr);
			if (!inEnterable) {
				input->SetEnterable(false);
				input->Deactivate();
				input->Activate();
			}
			if (input->GetDisplayText().ToUTF8() == InputValue(index))
				++fValues;
			fViews += input->IsEditing() ? 1 : 0;
		}
	}
};

InputsForm& Inputs(bool inEnterable)
{
	static InputsForm* sDisplayOnly = new InputsForm(false);
	static InputsForm* sEnterable = new InputsForm(true);
	return inEnterable ? *sEnterable : *sDisplayOnly;
}

void DrawInputs(benchmark::State& state, bool inEnterable)
{
	InputsForm& form = Inputs(inEnterable);
	VRefPtr<VImage> buffer = VImage::Create(kInputsWidth, kInputsHeight);
	for (auto _ : state) {
		VImageGraphicContext context(*buffer);
		context.EraseRect({ 0, 0, double(kInputsWidth), double(kInputsHeight) }, kWhiteColor);
		form.fEntry.DrawObjects(context);
	}
	benchmark::DoNotOptimize(buffer->GetData());
	// What one draw did: the texts drawn, each input's value.
	VRecordingGraphicContext recording;
	form.fEntry.DrawObjects(recording);
	int texts = 0;
	for (const VDrawCall& call : recording.GetCalls())
		texts += call.fOperation == "DrawText" ? 1 : 0;
	state.counters["values"] = double(form.fValues);
	state.counters["views"] = double(form.fViews);
	state.counters["texts"] = double(texts);
}

void BM_TextInputs_Draw300(benchmark::State& state) { DrawInputs(state, false); }
BENCHMARK(BM_TextInputs_Draw300)->Unit(benchmark::kMillisecond);

void BM_TextInputs_Draw300Views(benchmark::State& state) { DrawInputs(state, true); }
BENCHMARK(BM_TextInputs_Draw300Views)->Unit(benchmark::kMillisecond);

void BM_TextInputs_PlainCairoPango(benchmark::State& state)
{
	cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kInputsWidth, kInputsHeight);
	PangoFontMap* map = pango_cairo_font_map_new();
	pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
	PangoContext* pango = pango_font_map_create_context(map);
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12px");
	std::vector<std::string> texts;
	for (int index = 0; index < kInputsColumns * kInputsRows; ++index)
		texts.push_back(InputValue(index));
	for (auto _ : state) {
		cairo_t* cr = cairo_create(buffer);
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_paint(cr);
		PangoLayout* layout = pango_layout_new(pango);
		pango_layout_set_font_description(layout, font);
		for (int index = 0; index < int(texts.size()); ++index) {
			const double left = InputLeft(index);
			const double top = InputTop(index);
			cairo_save(cr);
			cairo_rectangle(cr, left, top, kInputWidth, kInputHeight);
			cairo_set_source_rgb(cr, 1, 1, 1);
			cairo_fill(cr);
			cairo_rectangle(cr, left + 0.5, top + 0.5, kInputWidth - 1, kInputHeight - 1);
			cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
			cairo_set_line_width(cr, 1);
			cairo_stroke(cr);
			cairo_rectangle(cr, left, top, kInputWidth, kInputHeight);
			cairo_clip(cr);
			pango_layout_set_text(layout, texts[index].data(), int(texts[index].size()));
			cairo_set_source_rgb(cr, 0, 0, 0);
			int width = 0;
			int height = 0;
			pango_layout_get_pixel_size(layout, &width, &height);
			cairo_move_to(cr, left + 3, std::floor(top + (kInputHeight - height) / 2.0));
			pango_cairo_show_layout(cr, layout);
			cairo_restore(cr);
		}
		g_object_unref(layout);
		cairo_destroy(cr);
	}
	benchmark::DoNotOptimize(cairo_image_surface_get_data(buffer));
	pango_font_description_free(font);
	g_object_unref(pango);
	g_object_unref(map);
	cairo_surface_destroy(buffer);
}
BENCHMARK(BM_TextInputs_PlainCairoPango)->Unit(benchmark::kMillisecond);

} // namespace
