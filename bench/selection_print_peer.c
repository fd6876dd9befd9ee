/* The plain program selection_print.sh measures qz against: the same rows read with sqlite3
 * in the same order, drawn into an A4 PDF with Cairo and Pango as the list form prints them
 * (a header on each page, a detail of six input cells a row, the subtotals of two break levels and
 * the grand total, a footer at each page bottom).
 *   selection_print_peer DATAFILE OUT.pdf   prints the milliseconds it took */

#include "print_peer.h"

#include <string.h>

enum { kPageHeight = 842, kHeader = 30, kDetail = 20, kBreak = 20, kFooter = 30 };

static PrintPeer sPeer;
static double sPosition;

static void Text(double inX, double inY, const char* inText) { PeerText(&sPeer, inX, inY, inText); }
static void Field(double inX, double inY, double inWidth, double inHeight, const char* inText) { PeerField(&sPeer, inX, inY, inWidth, inHeight, inText); }
static void Cell(double inX, const char* inText) { Field(inX, sPosition, 75, kDetail, inText); }

static void Footer(double inTotal)
{
	char text[64];
	snprintf(text, sizeof text, "%g", inTotal);
	Field(330, kPageHeight - kFooter + 5, 100, 20, text);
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
	cairo_show_page(sPeer.cairo);
	Header();
}

static void Subtotal(double inValue, double inTotal)
{
	char text[64];
	Room(kBreak, inTotal);
	snprintf(text, sizeof text, "%g", inValue);
	Field(330, sPosition + 2, 100, 16, text);
	sPosition += kBreak;
}

int main(int argc, char** argv)
{
	if (argc != 3 || OpenPrintPeer(&sPeer, argv[1], "SELECT f1, f2, f3, f4 FROM t1 ORDER BY f2, f4, f1", argv[2]) != 0)
		return 2;
	sqlite3_stmt* rows = sPeer.rows;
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
		Cell(10, name);
		Cell(90, rowCity);
		snprintf(text, sizeof text, "%g", amount);
		Cell(170, text);
		Cell(250, notes);
		snprintf(text, sizeof text, "%g", amount * 2);
		Cell(330, text);
		size_t n = 0;
		for (; rowCity[n] && n + 1 < sizeof upper; ++n)
			upper[n] = (char)(rowCity[n] >= 'a' && rowCity[n] <= 'z' ? rowCity[n] - 32 : rowCity[n]);
		upper[n] = 0;
		Cell(410, upper);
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
	ClosePrintPeer(&sPeer);
	return 0;
}
