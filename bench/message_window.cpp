// 10,000 lines of 80 characters written by message_write (its command body, as a method calls
// it) at the cursor of a 600 x 400 message window, the second window of the process's stack,
// headless: each line ends with a carriage return, so that past the 26th the content scrolls;
// against a plain Cairo and Pango program drawing the same lines into a 600 x 400 image and
// scrolling it by a line height when the next line would pass the bottom. Target: within 2x.
// The counter tells how many lines the window's cursor went through; the timing is refused
// unless every line was written.

#include "CommandProcess.h"
#include "HeadlessDesk.h"

#include "forms/commands/MessageWindow.h"
#include "forms/commands/WindowCommands.h"
#include "forms/context/FormWindowServices.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/paint/VFont.h"
#include "platform/panes/VWindow.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kLines = 10000;
constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr int32_t kMessageWriteCommand = 88;

// The lines: a number, then letters, 80 characters in all.
const std::vector<std::string>& Lines()
{
	static const std::vector<std::string> sLines = [] {
		std::vector<std::string> lines;
		for (int i = 0; i < kLines; ++i) {
			std::string line = "Line " + std::to_string(i) + ": ";
			for (int c = 0; line.size() < 80; ++c)
				line.push_back(char('a' + (i + c) % 26));
			lines.push_back(line);
		}
		return lines;
	}();
	return sLines;
}

// A plain window of the content size on the process's stack; null when none opens.
VWindow* OpenPlainWindow(VDBLanguageContext* inContext, int16_t inLeft, int16_t inTop, int16_t inWidth, int16_t inHeight)
{
	MacRect rect;
	rect.fLeft = inLeft;
	rect.fTop = inTop;
	rect.fRight = int16_t(inLeft + inWidth);
	rect.fBottom = int16_t(inTop + inHeight);
	const LanguageWindowType type = DecodeLanguageWindowType(8);
	return GetWindowByReference(FormWindowOpenerSlot().Get().OpenLanguageWindow(inContext, rect, type.fDefinitionCode, type.fKind, false, type.fStyle, VString(), VString()));
}

void BM_MessageWrite_Lines(benchmark::State& ioState)
{
	if (!StartRuntimeOrSkip(ioState))
		return;
	HeadlessDesk desk;
	qzbench::CommandProcess process('m');
	if (!process.IsReady(kMessageWriteCommand) || !OpenPlainWindow(process.GetContext(), 20, 60, 200, 100) || !OpenPlainWindow(process.GetContext(), 300, 60, kWidth, kHeight)) {
		ioState.SkipWithError("no window opens");
		return;
	}
	std::vector<std::unique_ptr<qzbench::TextCell>> texts;
	for (const std::string& line : Lines())
		texts.push_back(std::make_unique<qzbench::TextCell>(line + "\r"));
	int64_t lines = 0, runs = 0;
	for (auto _ : ioState) {
		for (const auto& text : texts)
			process.CallWith(kMessageWriteCommand, { text->Get() });
		++runs;
		// Past the bottom every line scrolls: the cursor ends on the last whole line.
		saisierec* entry = GetMessageWindowContext(process.GetContext());
		VMessageDialogInfo* info = entry ? GetMessageDialogInfo(*entry) : nullptr;
		if (info && info->GetCursor().fY == std::floor((kHeight - info->GetLineHeight()) / info->GetLineHeight()) * info->GetLineHeight())
			lines += kLines;
	}
	if (lines < runs * kLines)
		ioState.SkipWithError("the lines did not all reach the window (see the counter)");
	ioState.counters["lines"] = double(lines) / double(runs ? runs : 1);
	ioState.SetItemsProcessed(runs * kLines);
}
BENCHMARK(BM_MessageWrite_Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MessageWrite_PlainCairo(benchmark::State& ioState)
{
	const VFont font = RetainGeneralPrefsFont(nullptr, 0);
	const std::string description = font.GetFamily().ToUTF8() + " " + std::to_string(int(font.GetSize()));
	PangoFontDescription* pangoFont = pango_font_description_from_string(description.c_str());
	for (auto _ : ioState) {
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
		cairo_t* cairo = cairo_create(surface);
		PangoContext* pango = pango_cairo_create_context(cairo);
		pango_cairo_context_set_resolution(pango, 72);
		PangoLayout* layout = pango_layout_new(pango);
		pango_layout_set_font_description(layout, pangoFont);
		// The line height of the font, as an empty line measures.
		pango_layout_set_text(layout, "", -1);
		PangoRectangle empty;
		pango_layout_get_pixel_extents(layout, nullptr, &empty);
		const int lineHeight = empty.height;
		cairo_set_source_rgb(cairo, 1, 1, 1);
		cairo_paint(cairo);
		int y = 0;
		for (const std::string& line : Lines()) {
			pango_layout_set_text(layout, line.c_str(), -1);
			PangoRectangle logical;
			pango_layout_get_pixel_extents(layout, nullptr, &logical);
			// The line's place whitened, the text drawn, the cursor on the next line.
			cairo_set_source_rgb(cairo, 1, 1, 1);
			cairo_rectangle(cairo, 0, y, logical.width, lineHeight);
			cairo_fill(cairo);
			cairo_set_source_rgb(cairo, 0, 0, 0);
			cairo_move_to(cairo, 0, y);
			pango_cairo_show_layout(cairo, layout);
			y += lineHeight;
			if (y + lineHeight > kHeight) {
				cairo_surface_flush(surface);
				unsigned char* data = cairo_image_surface_get_data(surface);
				const int stride = cairo_image_surface_get_stride(surface);
				std::memmove(data, data + size_t(lineHeight) * size_t(stride), size_t(kHeight - lineHeight) * size_t(stride));
				cairo_surface_mark_dirty(surface);
				y -= lineHeight;
				cairo_set_source_rgb(cairo, 1, 1, 1);
				cairo_rectangle(cairo, 0, kHeight - lineHeight, kWidth, lineHeight);
				cairo_fill(cairo);
			}
		}
		cairo_surface_flush(surface);
		benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
		g_object_unref(layout);
		g_object_unref(pango);
		cairo_destroy(cairo);
		cairo_surface_destroy(surface);
	}
	pango_font_description_free(pangoFont);
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * kLines);
}
BENCHMARK(BM_MessageWrite_PlainCairo)->Unit(benchmark::kMillisecond);

} // namespace
