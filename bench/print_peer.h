/* What the plain printing programs of the benchmarks share: the rows of a query of the data
 * file, an A4 PDF with one Pango layout in DejaVu Sans 9, the inputs' cells as the forms print
 * them, and the milliseconds of the run. */
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>

#include <stdio.h>
#include <time.h>

typedef struct {
	struct timespec start;
	sqlite3* db;
	sqlite3_stmt* rows;
	cairo_surface_t* surface;
	cairo_t* cairo;
	PangoLayout* layout;
	PangoFontDescription* font;
} PrintPeer;

/* 0 when the query runs and the PDF is open. */
static int OpenPrintPeer(PrintPeer* outPeer, const char* inData, const char* inQuery, const char* inPDF)
{
	clock_gettime(CLOCK_MONOTONIC, &outPeer->start);
	if (sqlite3_open_v2(inData, &outPeer->db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK || sqlite3_prepare_v2(outPeer->db, inQuery, -1, &outPeer->rows, NULL) != SQLITE_OK)
		return 1;
	outPeer->surface = cairo_pdf_surface_create(inPDF, 595.28, 841.89);
	outPeer->cairo = cairo_create(outPeer->surface);
	outPeer->layout = pango_cairo_create_layout(outPeer->cairo);
	outPeer->font = pango_font_description_from_string("DejaVu Sans 9");
	pango_layout_set_font_description(outPeer->layout, outPeer->font);
	return 0;
}

static void PeerText(PrintPeer* ioPeer, double inX, double inY, const char* inText)
{
	pango_layout_set_text(ioPeer->layout, inText, -1);
	cairo_move_to(ioPeer->cairo, inX, inY);
	pango_cairo_show_layout(ioPeer->cairo, ioPeer->layout);
}

typedef struct {
	double r, g, b;
} PeerColor;

static const PeerColor kPeerFace = { 0.831373, 0.815686, 0.784314 }, kPeerShadow = { 0.501961, 0.501961, 0.501961 }, kPeerDark = { 0.25098, 0.25098, 0.25098 }, kPeerWhite = { 1, 1, 1 };

static void PeerFill(PrintPeer* ioPeer, double inLeft, double inTop, double inRight, double inBottom, PeerColor inColor)
{
	cairo_set_source_rgb(ioPeer->cairo, inColor.r, inColor.g, inColor.b);
	cairo_rectangle(ioPeer->cairo, inLeft, inTop, inRight - inLeft, inBottom - inTop);
	cairo_fill(ioPeer->cairo);
}

/* One ring of a sunken frame: top and left in the first colour, bottom and right in the second. */
static void PeerRing(PrintPeer* ioPeer, double inLeft, double inTop, double inRight, double inBottom, PeerColor inTopLeft, PeerColor inBottomRight)
{
	PeerFill(ioPeer, inLeft, inTop, inRight - 1, inTop + 1, inTopLeft);
	PeerFill(ioPeer, inLeft, inTop, inLeft + 1, inBottom - 1, inTopLeft);
	PeerFill(ioPeer, inLeft, inBottom - 1, inRight, inBottom, inBottomRight);
	PeerFill(ioPeer, inRight - 1, inTop, inRight, inBottom, inBottomRight);
}

/* A non-enterable input as the forms print it: the face colour behind it and a two-pixel
 * sunken frame around it (shadow and highlight, then dark shadow and face), the text at its
 * top left. */
static void PeerField(PrintPeer* ioPeer, double inLeft, double inTop, double inWidth, double inHeight, const char* inText)
{
	const double right = inLeft + inWidth, bottom = inTop + inHeight;
	PeerFill(ioPeer, inLeft, inTop, right, bottom, kPeerFace);
	PeerRing(ioPeer, inLeft - 2, inTop - 2, right + 2, bottom + 2, kPeerShadow, kPeerWhite);
	PeerRing(ioPeer, inLeft - 1, inTop - 1, right + 1, bottom + 1, kPeerDark, kPeerFace);
	cairo_set_source_rgb(ioPeer->cairo, 0, 0, 0);
	PeerText(ioPeer, inLeft + 3, inTop + 2, inText);
}

/* Ends the last page, writes the PDF and prints the run's milliseconds. */
static void ClosePrintPeer(PrintPeer* ioPeer)
{
	cairo_show_page(ioPeer->cairo);
	pango_font_description_free(ioPeer->font);
	g_object_unref(ioPeer->layout);
	cairo_destroy(ioPeer->cairo);
	cairo_surface_finish(ioPeer->surface);
	cairo_surface_destroy(ioPeer->surface);
	sqlite3_finalize(ioPeer->rows);
	sqlite3_close(ioPeer->db);
	struct timespec end;
	clock_gettime(CLOCK_MONOTONIC, &end);
	printf("%.0f\n", (end.tv_sec - ioPeer->start.tv_sec) * 1e3 + (end.tv_nsec - ioPeer->start.tv_nsec) / 1e6);
}
