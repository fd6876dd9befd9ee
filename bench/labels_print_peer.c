/* The plain program labels_print.sh measures qz against: the same rows read with sqlite3 in
 * the same order, each drawn as a label of three text cells, 3 across and 10 down a page, into
 * an A4 PDF with Cairo and Pango.
 *   labels_print_peer DATAFILE OUT.pdf   prints the milliseconds it took */

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>

#include <stdio.h>
#include <time.h>

enum { kAcross = 3, kDown = 10, kWidth = 180, kHeight = 72, kLeft = 18, kTop = 36, kGap = 9 };

int main(int argc, char** argv)
{
	if (argc != 3)
		return 2;
	struct timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	sqlite3* db = NULL;
	sqlite3_stmt* rows = NULL;
	if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK
		|| sqlite3_prepare_v2(db, "SELECT f1, f2, f3 FROM t1 ORDER BY f1", -1, &rows, NULL) != SQLITE_OK)
		return 1;
	cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], 595.28, 841.89);
	cairo_t* cairo = cairo_create(surface);
	PangoLayout* layout = pango_cairo_create_layout(cairo);
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
	pango_layout_set_font_description(layout, font);
	int n = 0;
	while (sqlite3_step(rows) == SQLITE_ROW) {
		if (n > 0 && n % (kAcross * kDown) == 0)
			cairo_show_page(cairo);
		const int cell = n % (kAcross * kDown);
		const double x = kLeft + (cell % kAcross) * (kWidth + kGap), y = kTop + (cell / kAcross) * kHeight;
		char amount[64];
		snprintf(amount, sizeof amount, "%g", sqlite3_column_double(rows, 2));
		const char* texts[3] = { (const char*)sqlite3_column_text(rows, 0), (const char*)sqlite3_column_text(rows, 1), amount };
		for (int t = 0; t < 3; ++t) {
			pango_layout_set_text(layout, texts[t], -1);
			cairo_move_to(cairo, x + 10, y + 6 + t * 20);
			pango_cairo_show_layout(cairo, layout);
		}
		++n;
	}
	cairo_show_page(cairo);
	pango_font_description_free(font);
	g_object_unref(layout);
	cairo_destroy(cairo);
	cairo_surface_finish(surface);
	cairo_surface_destroy(surface);
	sqlite3_finalize(rows);
	sqlite3_close(db);
	clock_gettime(CLOCK_MONOTONIC, &end);
	printf("%.0f\n", (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6);
	return 0;
}
