// 10,000 lines of 80 characters written by message_write (its command body, as a method calls
// it) at the cursor of a 600 x 400 message window, the second window of the process's stack,
// headless: each line ends with a carriage return, so that past the 26th the content scrolls;
// against a plain Cairo and Pango program drawing the same lines into a 600 x 400 image and
// scrolling it by a line height when the next line would pass the bottom. Target: within 2x.
// The counter tells how many lines the window's cursor went through; the timing is refused
// unless every line was written.

#include "app/ProgramEntry.h"
#include "app/win32/ShellTraps.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/commands/MessageWindow.h"
#include "forms/commands/WindowCommands.h"
#include "forms/context/FormWindowServices.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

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

class MessageBenchDatabase : public VQzDatabase {
public:
	MessageBenchDatabase()
		: VQzDatabase(nullptr)
	{}
};

// A language context of a bare database over the headless window server with a screen, the
// shell's traps, a window manager and the painters, as the program has them.
class MessageDesk {
public:
	MessageDesk()
	{
		VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1280, 1024) });
		VQzWindowManager::SetApplicationManager(&fManager);
		InstallShellTraps();
		VI_Manager::Create();
		fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(&fDatabase, nullptr)), false);
		fDatabase.SetLanguageRoot(fRoot.Get());
		fBase = VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
		fContext = VRefPtr<VDBLanguageContext>(fDatabase.CreateLanguageContext(fBase.Get(), nullptr), false);
		fFrame = std::make_unique<calcblock>(fContext.Get(), nullptr, 0, nullptr);
	}
	~MessageDesk()
	{
		fFrame.reset();
		fContext = nullptr;
		fDatabase.SetLanguageRoot(nullptr);
		VI_Manager::Destroy();
		RemoveShellTraps();
		VQzWindowManager::SetApplicationManager(nullptr);
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetScreens({});
	}
	MessageDesk(const MessageDesk&) = delete;
	MessageDesk& operator=(const MessageDesk&) = delete;

	VDBLanguageContext* GetContext() const { return fContext.Get(); }
	// A plain window of the content size on the context's stack; null when none opens.
	VWindow* OpenWindow(int16_t inLeft, int16_t inTop, int16_t inWidth, int16_t inHeight)
	{
		MacRect rect;
		rect.fLeft = inLeft;
		rect.fTop = inTop;
		rect.fRight = int16_t(inLeft + inWidth);
		rect.fBottom = int16_t(inTop + inHeight);
		const LanguageWindowType type = DecodeLanguageWindowType(8);
		return GetWindowByReference(FormWindowOpenerSlot().Get().OpenLanguageWindow(fContext.Get(), rect, type.fDefinitionCode, type.fKind, false, type.fStyle, VString(), VString()));
	}
	// The command's body on one text parameter.
	void Command(int32_t inNumber, LanguageValue& ioParameter)
	{
		LanguageValue* parameters[] = { &ioParameter };
		StLanguageValue result;
		CommandCallBlock block;
		block.result = &result.Get();
		block.frame = fFrame.get();
		block.params = parameters;
		block.count = 1;
		block.commandNumber = inNumber;
		GetLanguageCommandTable(false).fHandlers[inNumber - 1](block);
	}

private:
	VQzWindowManager fManager;
	MessageBenchDatabase fDatabase;
	VRefPtr<VDBLanguageRoot> fRoot;
	VRefPtr<VDBBaseContext> fBase;
	VRefPtr<VDBLanguageContext> fContext;
	std::unique_ptr<calcblock> fFrame;
};

void BM_MessageWrite_Lines(benchmark::State& ioState)
{
	static const bool sStarted = StartRuntime();
	if (!sStarted) {
		ioState.SkipWithError("the runtime did not start");
		return;
	}
	MessageDesk desk;
	if (!desk.OpenWindow(20, 60, 200, 100) || !desk.OpenWindow(300, 60, kWidth, kHeight)) {
		ioState.SkipWithError("no window opens");
		return;
	}
	std::vector<StLanguageValue> texts(kLines);
	for (int i = 0; i < kLines; ++i)
		SetLanguageValueFromString(VString(Lines()[size_t(i)] + "\r"), texts[size_t(i)].Get());
	int64_t lines = 0, runs = 0;
	for (auto _ : ioState) {
		for (StLanguageValue& text : texts)
			desk.Command(kMessageWriteCommand, text.Get());
		++runs;
		// Past the bottom every line scrolls: the cursor ends on the last whole line.
		saisierec* entry = GetMessageWindowContext(desk.GetContext());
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
		pango_layout_set_text(layout, "", -1);
		int ascent = 0, lineHeight = 0;
		{
			PangoRectangle logical;
			pango_layout_get_pixel_extents(layout, nullptr, &logical);
			lineHeight = logical.height;
			ascent = pango_layout_get_baseline(layout) / PANGO_SCALE;
		}
		benchmark::DoNotOptimize(ascent);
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
