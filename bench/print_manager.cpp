// A 200-page document, 50 text lines and 20 rectangles a page, printed to a PDF file through
// the print manager (ownership, page range, progress, print job, copy to the destination)
// against a plain Cairo and Pango program writing the same pages into a PDF. Target: the
// manager within 1.3 times the plain program.
//   build/bench/bench_print_manager --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"

#include "platform/paint/VGraphicContext.h"

#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr int kPages = 200;
constexpr int kLines = 50;
constexpr int kRectangles = 20;

std::string OutputPath(const char* inName)
{
	return (std::filesystem::temp_directory_path() / (std::string(inName) + "-" + std::to_string(::getpid()) + ".pdf")).string();
}

std::string LineText(int inPage, int inLine)
{
	return "Page " + std::to_string(inPage) + ", line " + std::to_string(inLine) + ": the quick brown fox jumps over the lazy dog";
}

// One process that always owns what it asks for; no progress is shown.
class BenchProcesses : public IPrintingProcesses {
public:
	sLONG GetCurrentNumber() const override { return 1; }
	VString GetName(sLONG) const override { return VString("Bench"); }
	bool Sleep(sLONG) override { return false; }
	VRefPtr<VProgressIndicator> CreateProgress(const VString&) override { return nullptr; }
	VString Localize(const char* inKey) const override { return VString(inKey); }
	VString GetListString(sLONG, sLONG) const override { return VString(); }
	void LogPageRange(const VString&) override {}
	VString MakePreviewPath(const VString&) override { return VString(); }
	void ShowPreview(const VString&) override {}
};

void BM_PrintManagerToPDF(benchmark::State& state)
{
	const std::string path = OutputPath("qz-bench-print");
	(void)SetPrinterName(VString("Document Writer"));
	SetPrintDestinationFile(VString(std::string_view(path)));
	BenchProcesses processes;
	VQzPrintManager_Legacy manager(processes);
	for (auto _ : state) {
		manager.OpenPrinter();
		for (int page = 1; page <= kPages; ++page) {
			manager.BeginPage();
			VGraphicContext* context = manager.GetGraphicContext();
			for (int line = 0; line < kLines; ++line)
				context->DrawText(VString(std::string_view(LineText(page, line))), VPoint{ 40, 40.0 + line * 14 });
			for (int r = 0; r < kRectangles; ++r)
				context->FillRect(VRect::FromSize(40 + r * 25, 760, 20, 20));
			manager.EndPage();
		}
		manager.ClosePrintDocument();
		manager.EndPrintProgress();
		manager.ClosePrinter();
	}
	SetPrintDestinationFile(VString());
	std::filesystem::remove(path);
	state.counters["pages"] = kPages;
}

void BM_PlainCairoToPDF(benchmark::State& state)
{
	const std::string path = OutputPath("qz-bench-cairo");
	for (auto _ : state) {
		cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
		cairo_t* cairo = cairo_create(surface);
		PangoLayout* layout = pango_cairo_create_layout(cairo);
		PangoFontDescription* font = pango_font_description_from_string("Sans 12");
		pango_layout_set_font_description(layout, font);
		for (int page = 1; page <= kPages; ++page) {
			cairo_set_source_rgb(cairo, 0, 0, 0);
			for (int line = 0; line < kLines; ++line) {
				const std::string text = LineText(page, line);
				pango_layout_set_text(layout, text.c_str(), int(text.size()));
				cairo_move_to(cairo, 40, 40.0 + line * 14 - 12);
				pango_cairo_show_layout(cairo, layout);
			}
			for (int r = 0; r < kRectangles; ++r)
				cairo_rectangle(cairo, 40 + r * 25, 760, 20, 20);
			cairo_fill(cairo);
			cairo_show_page(cairo);
		}
		pango_font_description_free(font);
		g_object_unref(layout);
		cairo_destroy(cairo);
		cairo_surface_finish(surface);
		cairo_surface_destroy(surface);
	}
	std::filesystem::remove(path);
	state.counters["pages"] = kPages;
}

} // namespace

BENCHMARK(BM_PrintManagerToPDF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCairoToPDF)->Unit(benchmark::kMillisecond);
