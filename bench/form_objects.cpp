// A form of 300 running objects (inputs, buttons, check boxes, radio buttons, drop-downs,
// texts and shapes, 1920 by 1080) drawn through their objects and painters, against a plain
// Cairo and Pango program replaying the calls they made, recorded once in the same run.
// Target: within 2x of the replay.

#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/entry/saisierec.h"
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
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kFormWidth = 1920;
constexpr int kFormHeight = 1080;
constexpr int kFormColumns = 12;
constexpr int kFormRows = 25;
constexpr VColor kFormBackground = VColor::FromRGB(0xD4D0C8);

const bool sFormFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

std::string MakeFormText()
{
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
			const int index = row * kFormColumns + column;
			if (!objects.empty())
				objects += ",";
			objects += "\"o" + std::to_string(index) + "\": {" + kKinds[index % 8] + ", \"left\": " + std::to_string(column * 160 + 6) + ", \"top\": " + std::to_string(row * 43 + 8)
				+ ", \"width\": 148, \"height\": 24}";
		}
	return R"({"pages": [{"objects": {}}, {"objects": {)" + objects + "}}]}";
}

// The form loaded into a context with its entry stand-in, for the whole run.
struct BenchForm {
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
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
	void Paint(VGraphicContext& inContext)
	{
		inContext.EraseRect({ 0, 0, double(kFormWidth), double(kFormHeight) }, kFormBackground);
		fEntry.DrawObjects(inContext);
	}
};

BenchForm& Form()
{
	static BenchForm* sForm = new BenchForm;
	return *sForm;
}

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
	VRefPtr<VImage> page = VImage::Create(kFormWidth, kFormHeight);
	for (auto _ : state) {
		VImageGraphicContext context(*page);
		form.Paint(context);
	}
	benchmark::DoNotOptimize(page->GetData());
	state.counters["objects"] = double(form.fContext.GetCurrentObjects().size());
}
BENCHMARK(BM_FormObjects_Draw)->Unit(benchmark::kMillisecond);

// The plain program: each recorded call straight to Cairo and Pango.
class FormReplay {
public:
	FormReplay()
	{
		fFontOptions = cairo_font_options_create();
		cairo_font_options_set_hint_style(fFontOptions, CAIRO_HINT_STYLE_NONE);
		cairo_font_options_set_hint_metrics(fFontOptions, CAIRO_HINT_METRICS_OFF);
		cairo_font_options_set_antialias(fFontOptions, CAIRO_ANTIALIAS_GRAY);
	}
	~FormReplay()
	{
		for (auto& [size, font] : fFonts)
			pango_font_description_free(font);
		for (auto& [size, image] : fImages)
			cairo_surface_destroy(image);
		cairo_font_options_destroy(fFontOptions);
	}
	void Play(cairo_t* inCairo, const std::vector<VDrawCall>& inCalls)
	{
		PangoContext* pango = pango_cairo_create_context(inCairo);
		pango_cairo_context_set_resolution(pango, 72);
		pango_cairo_context_set_font_options(pango, fFontOptions);
		PangoLayout* layout = pango_layout_new(pango);
		for (const VDrawCall& call : inCalls) {
			const std::vector<double>& a = call.fArguments;
			Clip(inCairo, call);
			cairo_matrix_t matrix;
			cairo_matrix_init(&matrix, call.fTransform.fXX, call.fTransform.fYX, call.fTransform.fXY, call.fTransform.fYY, call.fTransform.fX0, call.fTransform.fY0);
			cairo_set_matrix(inCairo, &matrix);
			cairo_set_source_rgba(inCairo, call.fColor.fRed / 255.0, call.fColor.fGreen / 255.0, call.fColor.fBlue / 255.0, call.fColor.fAlpha / 255.0);
			cairo_new_path(inCairo);
			const std::string& op = call.fOperation;
			if (op == "FillRect" || op == "EraseRect") {
				cairo_rectangle(inCairo, a[0], a[1], a[2] - a[0], a[3] - a[1]);
				if (op == "EraseRect")
					cairo_set_operator(inCairo, CAIRO_OPERATOR_SOURCE);
				cairo_fill(inCairo);
				cairo_set_operator(inCairo, CAIRO_OPERATOR_OVER);
			} else if (op == "FrameRect") {
				const double inset = std::max(a[4], 1.0) / 2;
				cairo_rectangle(inCairo, a[0] + inset, a[1] + inset, std::max(a[2] - a[0] - 2 * inset, 0.0), std::max(a[3] - a[1] - 2 * inset, 0.0));
				Stroke(inCairo, a[4]);
			} else if (op == "FillOval" || op == "FrameOval") {
				const double inset = op == "FrameOval" ? std::max(a[4], 1.0) / 2 : 0;
				cairo_save(inCairo);
				cairo_translate(inCairo, (a[0] + a[2]) / 2, (a[1] + a[3]) / 2);
				cairo_scale(inCairo, (a[2] - a[0]) / 2 - inset, (a[3] - a[1]) / 2 - inset);
				cairo_arc(inCairo, 0, 0, 1, 0, 2 * M_PI);
				cairo_restore(inCairo);
				if (op == "FillOval")
					cairo_fill(inCairo);
				else
					Stroke(inCairo, a[4]);
			} else if (op == "DrawLine") {
				cairo_move_to(inCairo, a[0], a[1]);
				cairo_line_to(inCairo, a[2], a[3]);
				Stroke(inCairo, a[4]);
			} else if (op == "FillPolygon" || op == "FramePolygon" || op == "FrameClosedPolygon") {
				for (size_t index = 0; index + 1 < a.size(); index += 2)
					cairo_line_to(inCairo, a[index], a[index + 1]);
				if (op == "FillPolygon") {
					cairo_close_path(inCairo);
					cairo_fill(inCairo);
				} else {
					if (op == "FrameClosedPolygon")
						cairo_close_path(inCairo);
					Stroke(inCairo, 1);
				}
			} else if (op == "DrawText") {
				pango_cairo_update_context(inCairo, pango);
				pango_layout_context_changed(layout);
				pango_layout_set_font_description(layout, Font(a[2]));
				pango_layout_set_text(layout, call.fText.data(), int(call.fText.size()));
				cairo_move_to(inCairo, a[0], a[1] - double(pango_layout_get_baseline(layout)) / PANGO_SCALE);
				pango_cairo_show_layout(inCairo, layout);
			} else if (op == "DrawImage") {
				cairo_surface_t* image = Image(int(a[4]), int(a[5]));
				cairo_save(inCairo);
				cairo_translate(inCairo, a[0], a[1]);
				cairo_scale(inCairo, (a[2] - a[0]) / a[4], (a[3] - a[1]) / a[5]);
				cairo_set_source_surface(inCairo, image, 0, 0);
				cairo_pattern_set_extend(cairo_get_source(inCairo), CAIRO_EXTEND_PAD);
				cairo_rectangle(inCairo, 0, 0, a[4], a[5]);
				cairo_fill(inCairo);
				cairo_restore(inCairo);
			}
		}
		g_object_unref(layout);
		g_object_unref(pango);
	}

private:
	static void Stroke(cairo_t* inCairo, double inWidth)
	{
		double width = inWidth;
		if (width <= 0) {
			double dx = 1, dy = 0;
			cairo_device_to_user_distance(inCairo, &dx, &dy);
			width = std::hypot(dx, dy);
		}
		cairo_set_line_width(inCairo, width);
		cairo_stroke(inCairo);
	}
	static void Clip(cairo_t* inCairo, const VDrawCall& inCall)
	{
		cairo_reset_clip(inCairo);
		if (!inCall.fClipped)
			return;
		cairo_identity_matrix(inCairo);
		cairo_new_path(inCairo);
		for (const VRect& rect : inCall.fClip)
			cairo_rectangle(inCairo, rect.fLeft, rect.fTop, rect.GetWidth(), rect.GetHeight());
		cairo_clip(inCairo);
	}
	PangoFontDescription* Font(double inSize)
	{
		PangoFontDescription*& font = fFonts[inSize];
		if (font == nullptr) {
			font = pango_font_description_from_string("DejaVu Sans");
			pango_font_description_set_absolute_size(font, inSize * PANGO_SCALE);
		}
		return font;
	}
	cairo_surface_t* Image(int inWidth, int inHeight)
	{
		cairo_surface_t*& image = fImages[{ inWidth, inHeight }];
		if (image == nullptr)
			image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(inWidth, 1), std::max(inHeight, 1));
		return image;
	}

	cairo_font_options_t* fFontOptions;
	std::map<double, PangoFontDescription*> fFonts;
	std::map<std::pair<int, int>, cairo_surface_t*> fImages;
};

void BM_FormObjects_PlainReplay(benchmark::State& state)
{
	const std::vector<VDrawCall>& calls = RecordedForm();
	FormReplay replay;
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
