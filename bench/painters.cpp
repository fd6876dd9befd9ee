// The contact sheet (312 widgets of every appearance class in five states, 1920 by 1080)
// painted through the widget painters, against a plain Cairo and Pango program replaying the
// calls the painters made, recorded once in the same run. Target: within 1.5x of the replay.

#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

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

constexpr int kSheetWidth = 1920;
constexpr int kSheetHeight = 1080;
constexpr int kSheetColumns = 12;
constexpr int kSheetRows = 26; // one appearance class a row
constexpr double kSheetCellWidth = 160;
constexpr double kSheetCellHeight = 41;
constexpr VColor kSheetBackground = VColor::FromRGB(0xD4D0C8);

const bool sSheetFontsChosen = [] {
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
	static constexpr sBYTE kKinds[kSheetRows] = { 0, 0, 0, 0, 2, 3, 4, 4, 0, 0, 0, 12, 13, 14, 21, 18, 22, 29, 16, 25, 32, 8, 9, 27, 13, 5 };
	static constexpr sLONG kBevelStyles[5] = { 2, 3, 11, 6, 7 };
	std::vector<std::unique_ptr<BenchWidget>> widgets;
	for (int row = 0; row < kSheetRows; ++row) {
		for (int column = 0; column < kSheetColumns; ++column) {
			auto widget = std::make_unique<BenchWidget>();
			VIObj& object = widget->fObject;
			const int state = column % 5;
			object.fAppearance = sWORD(row);
			object.fWidgetKind = kKinds[row];
			object.fTitle = VString(row == kVIGroupBox ? "Group" : "Title");
			object.fFormat = VString(row == kVIBooleanField && state % 2 == 0 ? "Yes;No" : "");
			object.fBorderStyle = sWORD(row == kVITabControl ? 0 : 1 + state);
			object.fValue = state % 3;
			object.fCornerRadius = 6;
			object.fGridColumns = 4;
			object.fGridRows = 2;
			widget->fThermo.fValue = 25.0 * state;
			widget->fThermo.fGraduation = state == 4;
			widget->fThermo.fGraduationCount = 5;
			for (const char* label : { "One", "Two", "Three" }) {
				VI_TabInfo tab;
				tab.fLabel = VString(label);
				widget->fTabs.fTabs.push_back(tab);
			}
			widget->fTabs.fSelected = state % 3;
			widget->fBevel.fBevelStyle = kBevelStyles[state];
			object.fThermoInfo = &widget->fThermo;
			object.fScrollInfo = &widget->fScroll;
			object.fTabInfo = &widget->fTabs;
			object.fBevelInfo = &widget->fBevel;
			const VRect cell = VRect::FromSize(column * kSheetCellWidth, row * kSheetCellHeight, kSheetCellWidth, kSheetCellHeight);
			VRect rect = cell.Inset(6, 6);
			if (row == kVILine || row == kVISplitter)
				rect.fTop = rect.fBottom = std::floor((rect.fTop + rect.fBottom) / 2);
			else if (row == kVIStepper)
				rect = VRect::FromSize(rect.fLeft, rect.fTop, 17, 23);
			object.SetFrameFromRect(rect);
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
	inContext.EraseRect({ 0, 0, double(kSheetWidth), double(kSheetHeight) }, kSheetBackground);
	for (auto& widget : ioWidgets)
		GCVI_Handler::DrawObject(SheetPainter(), inContext, widget->fObject, 0);
}

const std::vector<VDrawCall>& RecordedSheet()
{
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
	state.counters["widgets"] = double(widgets.size());
}
BENCHMARK(BM_ContactSheet_Painters)->Unit(benchmark::kMillisecond);

// The plain program: each recorded call straight to Cairo and Pango.
class SheetReplay {
public:
	SheetReplay()
	{
		fFontOptions = cairo_font_options_create();
		cairo_font_options_set_hint_style(fFontOptions, CAIRO_HINT_STYLE_NONE);
		cairo_font_options_set_hint_metrics(fFontOptions, CAIRO_HINT_METRICS_OFF);
		cairo_font_options_set_antialias(fFontOptions, CAIRO_ANTIALIAS_GRAY);
	}
	~SheetReplay()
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

void BM_ContactSheet_PlainReplay(benchmark::State& state)
{
	const std::vector<VDrawCall>& calls = RecordedSheet();
	SheetReplay replay;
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
