// The alert ("attention": its window's frame, two lines of text and one button) opened through
// the dialog engine in a process of the main task, drawn into its window's back buffer by the
// dialog's run, accepted by a Return key and closed, 1,000 times headless; against a plain
// Cairo and Pango program drawing the same window (frame, two text lines, one button) 1,000
// times into an image surface. Target: within 3x. The counters tell how many alerts were shown,
// drawn and accepted; the timing is refused unless every one was.

#include "HeadlessDesk.h"
#include "SchedulerScope.h"

#include "app/ProgramEntry.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "platform/paint/VImage.h"
#include "platform/panes/KeyNames.h"
#include "platform/panes/VWindow.h"
#include "runtime/tasks/VQzTask.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <cstring>

using namespace ulmo;

namespace {

constexpr int kAlerts = 1000;
constexpr int kWidth = 400;
constexpr int kHeight = 176;
const char* const kFirstLine = "Disk full";
const char* const kSecondLine = "The document could not be saved.";

// The alert as ShowAlert fills it; its run's idle passes look at the window's back buffer.
class AcceptingAlert : public VAlertDelegate {
public:
	AcceptingAlert()
		: VAlertDelegate(VString(kFirstLine), VString(kSecondLine), VString(), false)
	{}
	bool WasDrawn() const { return fDrawn; }
	bool WasAccepted() const { return fAccepted; }

	void OnDialogShown(VQzDialog* inDialog) override
	{
		VAlertDelegate::OnDialogShown(inDialog);
		inDialog->SetIdlePeriod(-1, 0);
	}
	// Once the run drew the window (or, never drawn, after many passes) Return is typed.
	void OnIdleTick(VQzDialog* inDialog) override
	{
		VWindow* window = inDialog->GetWindow();
		fDrawn = window && HoldsDrawing(window->GetBackBuffer());
		if (!fDrawn && ++fPasses < kPassesBeforeGivingUp)
			return;
		inDialog->StopIdleTimer();
		uint32_t key = 0, modifiers = 0;
		if (FindKeyOfName("Return", key, modifiers)) {
			VWindowMgr::Get().InjectKey(key, modifiers, true);
			VWindowMgr::Get().InjectKey(key, modifiers, false);
		}
	}
	void OnDialogAccepted(VQzDialog*) override { fAccepted = true; }

private:
	// Something was drawn: a row through the button is not of one colour (its pixels read
	// in place, so that the check costs little beside what it checks).
	static bool HoldsDrawing(const VImage& inImage)
	{
		const sLONG y = inImage.GetHeight() - 30;
		if (y <= 0)
			return false;
		const uBYTE* row = inImage.GetData() + size_t(y) * size_t(inImage.GetStride());
		uint32_t first = 0;
		std::memcpy(&first, row, 4);
		for (sLONG x = 1; x < inImage.GetWidth(); ++x) {
			uint32_t pixel = 0;
			std::memcpy(&pixel, row + size_t(x) * 4, 4);
			if (pixel != first)
				return true;
		}
		return false;
	}

	static constexpr int kPassesBeforeGivingUp = 100;
	int fPasses = 0;
	bool fDrawn = false;
	bool fAccepted = false;
};

void BM_AlertDialog_OpenDrawAcceptClose(benchmark::State& state)
{
	if (!StartRuntimeOrSkip(state))
		return;
	HeadlessDesk desk;
	SchedulerScope scope;
	// The window server's input goes to the scheduler's queue, as the program's does.
	VWindowMgr::Get().SetEventSink(&scope.Events());
	int64_t drawn = 0, accepted = 0, shown = 0;
	for (auto _ : state) {
		std::atomic<bool> finished{ false };
		const sLONG process = NewLanguageProcess(
			[&](VQzTask*, IRefCountable*) {
				for (int i = 0; i < kAlerts; ++i) {
					AcceptingAlert alert;
					shown += RunInternalDialog(VString("attention"), alert, nullptr) ? 1 : 0;
					drawn += alert.WasDrawn() ? 1 : 0;
					accepted += alert.WasAccepted() ? 1 : 0;
				}
				finished.store(true);
			},
			0, VString("alerts"), kNewProcessType, 0, nullptr);
		if (process <= 0) {
			state.SkipWithError("no process for the alerts");
			return;
		}
		scope.Scheduler().RunWhile([&] { return !finished.load(); });
	}
	VWindowMgr::Get().SetEventSink(nullptr);
	const double runs = double(state.iterations()) * kAlerts;
	// A time of alerts that were not all shown, drawn and accepted measures something else.
	if (double(shown) < runs || double(drawn) < runs || double(accepted) < runs)
		state.SkipWithError("not every alert was shown, drawn into its back buffer and accepted (see the counters)");
	state.counters["shown"] = double(shown) / runs;
	state.counters["drawn"] = double(drawn) / runs;
	state.counters["accepted"] = double(accepted) / runs;
	state.SetItemsProcessed(int64_t(runs));
}
BENCHMARK(BM_AlertDialog_OpenDrawAcceptClose)->Unit(benchmark::kMillisecond)->UseRealTime();

// One line of text at a point, in the font the forms use.
void DrawText(cairo_t* inCairo, PangoLayout* inLayout, const char* inText, double inX, double inY)
{
	pango_layout_set_text(inLayout, inText, -1);
	cairo_move_to(inCairo, inX, inY);
	pango_cairo_show_layout(inCairo, inLayout);
}

void BM_AlertDialog_PlainCairo(benchmark::State& state)
{
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12");
	for (auto _ : state) {
		for (int i = 0; i < kAlerts; ++i) {
			cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
			cairo_t* cairo = cairo_create(surface);
			PangoContext* pango = pango_cairo_create_context(cairo);
			pango_cairo_context_set_resolution(pango, 72);
			PangoLayout* layout = pango_layout_new(pango);
			pango_layout_set_font_description(layout, font);
			// The frame: the background and its border.
			cairo_set_source_rgb(cairo, 0.93, 0.93, 0.93);
			cairo_paint(cairo);
			cairo_set_source_rgb(cairo, 0.5, 0.5, 0.5);
			cairo_rectangle(cairo, 0.5, 0.5, kWidth - 1, kHeight - 1);
			cairo_stroke(cairo);
			// The two lines.
			cairo_set_source_rgb(cairo, 0, 0, 0);
			DrawText(cairo, layout, kFirstLine, 20, 15);
			DrawText(cairo, layout, kSecondLine, 20, 100);
			// The button: its face, its border and its title.
			cairo_set_source_rgb(cairo, 1, 1, 1);
			cairo_rectangle(cairo, 300, 136, 80, 24);
			cairo_fill_preserve(cairo);
			cairo_set_source_rgb(cairo, 0.3, 0.3, 0.3);
			cairo_stroke(cairo);
			cairo_set_source_rgb(cairo, 0, 0, 0);
			DrawText(cairo, layout, "OK", 330, 140);
			cairo_surface_flush(surface);
			benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
			g_object_unref(layout);
			g_object_unref(pango);
			cairo_destroy(cairo);
			cairo_surface_destroy(surface);
		}
	}
	pango_font_description_free(font);
	state.SetItemsProcessed(int64_t(state.iterations()) * kAlerts);
}
BENCHMARK(BM_AlertDialog_PlainCairo)->Unit(benchmark::kMillisecond);

} // namespace
