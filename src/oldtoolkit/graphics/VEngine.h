#pragma once

// The engine's printing services the print sessions use, over the runtime's print manager
// until the engine bridge exists: the printer held for the current process, and the page of a
// print job that process runs, into which a session draws instead of a document of its own.

#include "platform/win/gdi/Gdi.h"

namespace oldulmo {

class VEngine {
public:
	// With inOpen, the printer opened for the current process (false, nothing opened, while
	// another process holds it); without, only whether this process may use it. outHeld:
	// whether this process holds it now.
	static bool OpenPrinter(bool inOpen, bool& outHeld);
	// Gives back a printer OpenPrinter opened.
	static void ClosePrinter();
	// True, with a DC (the caller deletes it) over the job's open page (begun if none is),
	// while the current process runs a print job; false otherwise.
	static bool GetHostPrintContext(HDC& outDC);
	// The host job's page ended and the next begun; the DC of the new page, null when none.
	static HDC NextHostPage();
	// The host job's open page ended (its document stays the host's).
	static void EndHostPage();
};

} // namespace oldulmo
