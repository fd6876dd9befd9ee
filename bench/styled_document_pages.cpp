// Styled documents on pages beside plain Pango and Cairo programs doing the same work:
// paging 2,000 paragraphs on A4 (what styled_document_page_count lays out) against Pango
// laying out the same paragraphs at the same width and counting pages by the same margins;
// drawing 100 pages into a PDF surface (what styled_document_print draws on the PDF
// printer's pages) against Pango and Cairo drawing the same lines on a PDF surface.

#include "platform/scribe/VDocTextLayout.h"

#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kPagingParagraphs = 2000;
constexpr double kBodyWidth = kDocDefaultPageWidth - 2 * kDocDefaultPageMargin;
constexpr double kBodyHeight = kDocDefaultPageHeight - 2 * kDocDefaultPageMargin;

// Paragraph i: a sentence repeated so that paragraphs take one to four lines.
std::vector<std::string> SampleParagraphs(int inCount)
{
	std::vector<std::string> paragraphs;
	for (int i = 0; i < inCount; ++i) {
		std::string text = "Paragraph " + std::to_string(i + 1) + ":";
		for (int w = 0; w <= i % 4 * 8; ++w)
			text += " the quick brown fox jumps";
		paragraphs.push_back(text);
	}
	return paragraphs;
}

VDocText SampleDocument(const std::vector<std::string>& inParagraphs)
{
	std::string text;
	for (size_t i = 0; i < inParagraphs.size(); ++i)
		text += (i > 0 ? "\r" : "") + inParagraphs[i];
	VDocParagraph content;
	content.SetText(VString(text));
	VDocText document;
	document.SetContent(content);
	return document;
}

// The paragraphs' pages as a plain Pango program finds them: lines at the body's width,
// moved to the next page when they do not fit. Pages counted, layouts kept for drawing.
struct PlainPages {
	PangoContext* fContext = nullptr;
	std::vector<PangoLayout*> fLayouts;
	int fPages = 0;

	explicit PlainPages(const std::vector<std::string>& inParagraphs)
	{
		PangoFontMap* map = pango_cairo_font_map_get_default();
		fContext = pango_font_map_create_context(map);
		pango_cairo_context_set_resolution(fContext, 72);
		// Unhinted metrics, as the layout measures.
		cairo_font_options_t* options = cairo_font_options_create();
		cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
		cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
		pango_cairo_context_set_font_options(fContext, options);
		cairo_font_options_destroy(options);
		PangoFontDescription* font = pango_font_description_from_string("Sans");
		pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
		double y = 0;
		fPages = 1;
		for (const std::string& text : inParagraphs) {
			PangoLayout* layout = pango_layout_new(fContext);
			pango_layout_set_font_description(layout, font);
			pango_layout_set_width(layout, int(kBodyWidth * PANGO_SCALE));
			pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
			pango_layout_set_text(layout, text.data(), int(text.size()));
			PangoLayoutIter* iter = pango_layout_get_iter(layout);
			do {
				PangoRectangle logical;
				pango_layout_iter_get_line_extents(iter, nullptr, &logical);
				const double height = double(logical.height) / PANGO_SCALE;
				if (y > 0 && y + height > kBodyHeight) {
					++fPages;
					y = 0;
				}
				y += height;
			} while (pango_layout_iter_next_line(iter));
			pango_layout_iter_free(iter);
			fLayouts.push_back(layout);
		}
		pango_font_description_free(font);
	}
	~PlainPages()
	{
		for (PangoLayout* layout : fLayouts)
			g_object_unref(layout);
		g_object_unref(fContext);
	}
};

void BM_PagingTwoThousandParagraphs(benchmark::State& ioState)
{
	const VDocText document = SampleDocument(SampleParagraphs(kPagingParagraphs));
	for (auto _ : ioState) {
		VDocTextLayout layout(document);
		layout.SetPageMode(1);
		benchmark::DoNotOptimize(layout.GetNumPage());
	}
	VDocTextLayout layout(document);
	ioState.counters["pages"] = double(layout.GetNumPage());
}
BENCHMARK(BM_PagingTwoThousandParagraphs)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PagingPlainPango(benchmark::State& ioState)
{
	const std::vector<std::string> paragraphs = SampleParagraphs(kPagingParagraphs);
	int pages = 0;
	for (auto _ : ioState) {
		PlainPages plain(paragraphs);
		pages = plain.fPages;
		benchmark::DoNotOptimize(pages);
	}
	ioState.counters["pages"] = double(pages);
}
BENCHMARK(BM_PagingPlainPango)->Unit(benchmark::kMillisecond)->Iterations(5);

// As many of the sample paragraphs as fill 100 pages.
std::vector<std::string> HundredPages()
{
	std::vector<std::string> paragraphs = SampleParagraphs(kPagingParagraphs);
	while (true) {
		const VDocText document = SampleDocument(paragraphs);
		VDocTextLayout layout(document);
		if (layout.GetNumPage() <= 100)
			return paragraphs;
		paragraphs.resize(paragraphs.size() - 4);
	}
}

const std::filesystem::path kPDF = std::filesystem::temp_directory_path() / "qz_bench_styled_pages.pdf";

void BM_PrintingHundredPages(benchmark::State& ioState)
{
	const VDocText document = SampleDocument(HundredPages());
	for (auto _ : ioState) {
		VDocTextLayout layout(document);
		cairo_surface_t* surface = cairo_pdf_surface_create(kPDF.c_str(), kDocDefaultPageWidth, kDocDefaultPageHeight);
		cairo_t* cairo = cairo_create(surface);
		for (sLONG page = 0; page < layout.GetNumPage(); ++page) {
			layout.PrintPage(cairo, page);
			cairo_show_page(cairo);
		}
		cairo_destroy(cairo);
		cairo_surface_destroy(surface);
	}
	VDocTextLayout layout(document);
	ioState.counters["pages"] = double(layout.GetNumPage());
}
BENCHMARK(BM_PrintingHundredPages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrintingPlainCairoPango(benchmark::State& ioState)
{
	const std::vector<std::string> paragraphs = HundredPages();
	for (auto _ : ioState) {
		PlainPages plain(paragraphs);
		cairo_surface_t* surface = cairo_pdf_surface_create(kPDF.c_str(), kDocDefaultPageWidth, kDocDefaultPageHeight);
		cairo_t* cairo = cairo_create(surface);
		double y = 0;
		for (PangoLayout* layout : plain.fLayouts) {
			PangoLayoutIter* iter = pango_layout_get_iter(layout);
			do {
				PangoRectangle logical;
				pango_layout_iter_get_line_extents(iter, nullptr, &logical);
				const double height = double(logical.height) / PANGO_SCALE;
				if (y > 0 && y + height > kBodyHeight) {
					cairo_show_page(cairo);
					y = 0;
				}
				cairo_move_to(cairo, kDocDefaultPageMargin, kDocDefaultPageMargin + y + double(pango_layout_iter_get_baseline(iter) - logical.y) / PANGO_SCALE);
				pango_cairo_show_layout_line(cairo, pango_layout_iter_get_line_readonly(iter));
				y += height;
			} while (pango_layout_iter_next_line(iter));
			pango_layout_iter_free(iter);
		}
		cairo_show_page(cairo);
		cairo_destroy(cairo);
		cairo_surface_destroy(surface);
	}
	ioState.counters["pages"] = double(PlainPages(paragraphs).fPages);
}
BENCHMARK(BM_PrintingPlainCairoPango)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
