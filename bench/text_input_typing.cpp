// Keys typed one by one into a focused input of 200 characters filtered by &"0-9;.;-" (the
// key through the form's entry, its filter and styled text view, then the form repainted into
// its back buffer), against a plain Pango program that sets, lays out and paints the same text
// per key. Target: within 3x of the plain program.

#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Control.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

constexpr int kTypingWidth = 1500;
constexpr int kTypingHeight = 40;
constexpr size_t kTypingLength = 200;
constexpr int kKeysPerRound = 10000;

const bool sTypingFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

// The key typed at step i: digits, a point, a minus, and a letter the filter drops.
uint32_t KeyAt(int inStep)
{
	static const char kKeys[] = "12a-3.4x5678";
	return uint32_t(uint8_t(kKeys[inStep % (sizeof(kKeys) - 1)]));
}

struct TypingForm {
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VFormObject_Control* fInput = nullptr;
	explicit TypingForm(bool inFocusRing)
	{
		VI_Manager::Create();
		VJSONValue value;
		(void)VJSONImporter::ParseUTF8(std::string(R"({"pages": [{"objects": {}}, {"objects": {"A": {"type": "input", "entryFilter": "&\"0-9;.;-\"",
			"hideFocusRing": )") + (inFocusRing ? "false" : "true") + R"(, "left": 4, "top": 8, "width": 1490, "height": 22}}}]})", value);
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Typing", nullptr, value.GetObject()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		if (fInfo)
			(void)fContext.LoadForm(*fInfo, VString(), true, false, 0);
		fEntry.StartEntry();
		fInput = dynamic_cast<VFormObject_Control*>(fContext.FindReferencedFormObject(VString("A")));
		if (fInput)
			(void)fEntry.GotoObject(fInput);
	}
};

// The input with its focus ring (as a form shows it), or with the ring hidden.
TypingForm& Typing(bool inFocusRing)
{
	static TypingForm* sWithRing = new TypingForm(true);
	static TypingForm* sWithoutRing = new TypingForm(false);
	return inFocusRing ? *sWithRing : *sWithoutRing;
}

void BM_TextInput_TypeAndRepaint(benchmark::State& state)
{
	TypingForm& form = Typing(state.range(0) != 0);
	VRefPtr<VImage> buffer = VImage::Create(kTypingWidth, kTypingHeight);
	int keys = 0;
	for (auto _ : state) {
		for (int i = 0; i < kKeysPerRound; ++i) {
			// The text stays 200 characters long: at the limit the oldest character goes.
			if (form.fInput->GetEditView() && form.fInput->GetEditView()->GetText().GetLength() >= VIndex(kTypingLength)) {
				form.fInput->GetEditView()->SetSelection(0, 1);
				form.fEntry.KeyDown(8, 0);
				form.fInput->GetEditView()->SetSelection(sLONG(kTypingLength), sLONG(kTypingLength));
			}
			form.fEntry.KeyDown(KeyAt(i), 0);
			VImageGraphicContext context(*buffer);
			context.EraseRect({ 0, 0, double(kTypingWidth), double(kTypingHeight) }, kWhiteColor);
			form.fEntry.DrawObjects(context);
			++keys;
		}
	}
	benchmark::DoNotOptimize(buffer->GetData());
	state.counters["keys"] = double(keys);
	state.counters["length"] = form.fInput && form.fInput->GetEditView() ? double(form.fInput->GetEditView()->GetText().GetLength()) : 0;
}
BENCHMARK(BM_TextInput_TypeAndRepaint)->ArgName("focusRing")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_TextInput_PlainPango(benchmark::State& state)
{
	cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTypingWidth, kTypingHeight);
	PangoFontMap* map = pango_cairo_font_map_new();
	pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
	PangoContext* pango = pango_font_map_create_context(map);
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12px");
	std::string text;
	int keys = 0;
	for (auto _ : state) {
		for (int i = 0; i < kKeysPerRound; ++i) {
			const char key = char(KeyAt(i));
			if ((key >= '0' && key <= '9') || key == '.' || key == '-') {
				if (text.size() >= kTypingLength)
					text.erase(0, 1);
				text += key;
			}
			cairo_t* cr = cairo_create(buffer);
			cairo_set_source_rgb(cr, 1, 1, 1);
			cairo_paint(cr);
			PangoLayout* layout = pango_layout_new(pango);
			pango_layout_set_font_description(layout, font);
			pango_layout_set_text(layout, text.data(), int(text.size()));
			cairo_set_source_rgb(cr, 0, 0, 0);
			cairo_move_to(cr, 7, 10);
			pango_cairo_show_layout(cr, layout);
			g_object_unref(layout);
			cairo_destroy(cr);
			++keys;
		}
	}
	state.counters["keys"] = double(keys);
	pango_font_description_free(font);
	g_object_unref(pango);
	g_object_unref(map);
	cairo_surface_destroy(buffer);
}
BENCHMARK(BM_TextInput_PlainPango)->Unit(benchmark::kMillisecond);

} // namespace
