/* The plain program selection_print.sh measures qz against: the same rows read with sqlite3
 * in the same order, drawn into an A4 PDF with Cairo and Pango as the list form prints them
 * (a header on each page, a detail of six fields a row, the subtotals of two break levels and
 * the grand total, a footer at each page bottom).
 *   selection_print_peer DATAFILE OUT.pdf   prints the milliseconds it took */

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>

#include <stdio.h>
#include <string.h>
#include <time.h>

enum { kPageHeight = 842, kHeader = 30, kDetail = 20, kBreak = 20, kFooter = 30 };

static cairo_t* sCairo;
static PangoLayout* sLayout;
static double sPosition;

static void Text(double inX, double inY, const char* inText)
{
	pango_layout_set_text(sLayout, inText, -1);
	cairo_move_to(sCairo, inX, inY);
	pango_cairo_show_layout(sCairo, sLayout);
}

static void Footer(double inTotal)
{
	char text[64];
	snprintf(text, sizeof text, "%g", inTotal);
	Text(330, kPageHeight - kFooter + 5, text);
}

static void Header(void)
{
	Text(10, 5, "Roster");
	sPosition = kHeader;
}

static void Room(double inHeight, double inTotal)
{
	if (sPosition + inHeight <= kPageHeight - kFooter)
		return;
	Footer(inTotal);
	cairo_show_page(sCairo);
	Header();
}

static void Subtotal(double inValue, double inTotal)
{
	char text[64];
	Room(kBreak, inTotal);
	snprintf(text, sizeof text, "%g", inValue);
	Text(330, sPosition + 2, text);
	sPosition += kBreak;
}

int main(int argc, char** argv)
{
	if (argc != 3)
		return 2;
	struct timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	sqlite3* db = NULL;
	sqlite3_stmt* rows = NULL;
	if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK
		|| sqlite3_prepare_v2(db, "SELECT f1, f2, f3, f4 FROM t1 ORDER BY f2, f4, f1", -1, &rows, NULL) != SQLITE_OK)
		return 1;
	cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], 595.28, 841.89);
	sCairo = cairo_create(surface);
	sLayout = pango_cairo_create_layout(sCairo);
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
	pango_layout_set_font_description(sLayout, font);
	Header();
	char city[64] = "", group[64] = "";
	double cityTotal = 0, groupTotal = 0, total = 0;
	int first = 1;
	while (sqlite3_step(rows) == SQLITE_ROW) {
		const char* name = (const char*)sqlite3_column_text(rows, 0);
		const char* rowCity = (const char*)sqlite3_column_text(rows, 1);
		const double amount = sqlite3_column_double(rows, 2);
		const char* notes = (const char*)sqlite3_column_text(rows, 3);
		const int cityBreak = !first && strcmp(city, rowCity) != 0;
		if (!first && (cityBreak || strcmp(group, notes) != 0)) {
			Subtotal(groupTotal, total);
			groupTotal = 0;
		}
		if (cityBreak) {
			Subtotal(cityTotal, total);
			cityTotal = 0;
		}
		snprintf(city, sizeof city, "%s", rowCity);
		snprintf(group, sizeof group, "%s", notes);
		first = 0;
		Room(kDetail, total);
		char text[64], upper[64];
		Text(10, sPosition + 2, name);
		Text(90, sPosition + 2, rowCity);
		snprintf(text, sizeof text, "%g", amount);
		Text(170, sPosition + 2, text);
		Text(250, sPosition + 2, notes);
		snprintf(text, sizeof text, "%g", amount * 2);
		Text(330, sPosition + 2, text);
		size_t n = 0;
		for (; rowCity[n] && n + 1 < sizeof upper; ++n)
			upper[n] = (char)(rowCity[n] >= 'a' && rowCity[n] <= 'z' ? rowCity[n] - 32 : rowCity[n]);
		upper[n] = 0;
		Text(410, sPosition + 2, upper);
		sPosition += kDetail;
		groupTotal += amount;
		cityTotal += amount;
		total += amount;
	}
	if (!first) {
		Subtotal(groupTotal, total);
		Subtotal(cityTotal, total);
		Subtotal(total, total);
	}
	Footer(total);
	cairo_show_page(sCairo);
	pango_font_description_free(font);
	g_object_unref(sLayout);
	cairo_destroy(sCairo);
	cairo_surface_finish(surface);
	cairo_surface_destroy(surface);
	sqlite3_finalize(rows);
	sqlite3_close(db);
	clock_gettime(CLOCK_MONOTONIC, &end);
	printf("%.0f\n", (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6);
	return 0;
}
