// A list report printed to a PDF file through the print manager: about 2,000 pages of rows
// sorted on three levels with sums, a page footer numbering the pages and a rule under every
// amount; against a plain Cairo and Pango program drawing the same rows and rules on as many
// pages. Compare the two times (target: within 1.5x).

#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQRGenerator.h"
#include "printing/quickreport/VQROutput.h"

#include "QuickReportRows.h"

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// 2,000 pages of about 42 rows, break rows included.
constexpr int32_t kRecords = 78000;

std::string OutputPath(const char* inName)
{
	return "/tmp/qz_bench_" + std::string(inName) + "_" + std::to_string(::getpid()) + ".pdf";
}

void QuickReportToPdf(benchmark::State& ioState)
{
	qzbench::Rows rows(kRecords);
	const std::string path = OutputPath("quick_report");
	int32_t pages = 0;
	for (auto _ : ioState) {
		ioState.PauseTiming();
		rows.Reset();
		VQRDocument document(&rows);
		qzbench::MakeSortedReport(document);
		VQRCellBorders rule;
		rule.fLines[5] = VQRBorderLine { 1, 0 };
		document.GetColumn(3)->SetBorders(kQRDetailRow, rule);
		document.HeaderFooter(false).fTexts[2] = "Page #p";
		auto settings = std::make_unique<VQROutput_Printer::Settings>();
		settings->fFlags = kQRPrintWithoutDialogs;
		document.SetOutputSettings(std::move(settings));
		document.fInteractive = 0;
		SetPrintDestinationFile(ulmo::VString(path));
		ioState.ResumeTiming();
		if (!MakeQRGenerator(document)->Generate())
			std::abort();
		pages = GetLegacyPrintManager().GetPrintedPages();
	}
	ioState.counters["pages"] = pages;
	std::remove(path.c_str());
}

// The same rows in the report's order, four texts and a rule each, 42 to a page.
void CairoPangoRows(benchmark::State& ioState)
{
	qzbench::Rows rows(kRecords);
	const std::vector<QRSortLine> lines = { { 1, 1 }, { 1, 2 }, { 1, 3 } };
	rows.SortSelection(1, lines);
	const std::string path = OutputPath("cairo");
	int32_t pages = 0;
	for (auto _ : ioState) {
		cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
		cairo_t* cairo = cairo_create(surface);
		PangoLayout* layout = pango_cairo_create_layout(cairo);
		PangoFontDescription* font = pango_font_description_from_string("Sans 12");
		pango_layout_set_font_description(layout, font);
		const double widths[] = { 60, 60, 60, 80 };
		double y = 0;
		pages = 1;
		for (int32_t record = 0; record < rows.CountRecords(1); ++record) {
			if (y > 42 * 17) {
				cairo_show_page(cairo);
				y = 0;
				++pages;
			}
			(void)rows.GoToRecord(1, record, false);
			double x = 0;
			for (int32_t field = 1; field <= 4; ++field) {
				VQRValue value;
				(void)rows.GetFieldValue(1, field, value);
				const std::string text = FormatQRValue(value, {});
				pango_layout_set_text(layout, text.c_str(), int(text.size()));
				cairo_move_to(cairo, x + 2, y + 2);
				pango_cairo_show_layout(cairo, layout);
				x += widths[field - 1];
			}
			cairo_set_line_width(cairo, 0.25);
			cairo_move_to(cairo, 180, y + 17);
			cairo_line_to(cairo, 260, y + 17);
			cairo_stroke(cairo);
			y += 17;
		}
		cairo_show_page(cairo);
		pango_font_description_free(font);
		g_object_unref(layout);
		cairo_destroy(cairo);
		cairo_surface_finish(surface);
		cairo_surface_destroy(surface);
	}
	ioState.counters["pages"] = pages;
	std::remove(path.c_str());
}

} // namespace

BENCHMARK(QuickReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CairoPangoRows)->Unit(benchmark::kMillisecond)->Iterations(1);
