// A 200-page document, 50 text lines and 20 rectangles a page, printed to a PDF file through
// the print manager (ownership, page range, progress, print job, copy to the destination)
// against a plain Cairo and Pango program writing the same pages into a PDF. Target: the
// manager within 1.3 times the plain program.
//   build/bench/bench_print_manager --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"

#include "PrintBench.h"

#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace ulmo;

namespace {

std::string OutputPath(const char* inName)
{
	return (std::filesystem::temp_directory_path() / (std::string(inName) + "-" + std::to_string(::getpid()) + ".pdf")).string();
}

void BM_PrintManagerToPDF(benchmark::State& state)
{
	const std::string path = OutputPath("qz-bench-print");
	(void)SetPrinterName(VString("Document Writer"));
	SetPrintDestinationFile(VString(std::string_view(path)));
	VBenchPrintingProcesses processes;
	VQzPrintManager_Legacy manager(processes);
	for (auto _ : state)
		PrintBenchDocument(manager);
	SetPrintDestinationFile(VString());
	std::filesystem::remove(path);
	state.counters["pages"] = kBenchPages;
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
		for (int page = 1; page <= kBenchPages; ++page) {
			cairo_set_source_rgb(cairo, 0, 0, 0);
			for (int line = 0; line < kBenchLines; ++line) {
				const std::string text = BenchLineText(page, line);
				pango_layout_set_text(layout, text.c_str(), int(text.size()));
				cairo_move_to(cairo, 40, 40.0 + line * 14 - 12);
				pango_cairo_show_layout(cairo, layout);
			}
			for (int r = 0; r < kBenchRectangles; ++r)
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
	state.counters["pages"] = kBenchPages;
}

} // namespace

BENCHMARK(BM_PrintManagerToPDF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCairoToPDF)->Unit(benchmark::kMillisecond);
