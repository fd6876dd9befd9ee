/* The plain program labels_print.sh measures qz against: the same rows read with sqlite3 in
 * the same order, each drawn as a label of three input cells (face, sunken frame, text), 3 across and 10 down a page, into
 * an A4 PDF with Cairo and Pango.
 *   labels_print_peer DATAFILE OUT.pdf   prints the milliseconds it took */

#include "print_peer.h"

enum { kAcross = 3, kDown = 10, kWidth = 180, kHeight = 72, kLeft = 18, kTop = 36, kGap = 9 };

int main(int argc, char** argv)
{
	PrintPeer peer;
	if (argc != 3 || OpenPrintPeer(&peer, argv[1], "SELECT f1, f2, f3 FROM t1 ORDER BY f1", argv[2]) != 0)
		return 2;
	int n = 0;
	while (sqlite3_step(peer.rows) == SQLITE_ROW) {
		if (n > 0 && n % (kAcross * kDown) == 0)
			cairo_show_page(peer.cairo);
		const int cell = n % (kAcross * kDown);
		const double x = kLeft + (cell % kAcross) * (kWidth + kGap), y = kTop + (cell / kAcross) * kHeight;
		char amount[64];
		snprintf(amount, sizeof amount, "%g", sqlite3_column_double(peer.rows, 2));
		PeerField(&peer, x + 10, y + 4, 160, 20, (const char*)sqlite3_column_text(peer.rows, 0));
		PeerField(&peer, x + 10, y + 24, 160, 20, (const char*)sqlite3_column_text(peer.rows, 1));
		PeerField(&peer, x + 10, y + 44, 160, 20, amount);
		++n;
	}
	ClosePrintPeer(&peer);
	return 0;
}
