/*
 * Lends the legacy print manager's printer and pages to callers that draw through a GDI DC.
 * OpenPrinter settles whether this process may print, GetHostPrintContext gives a DC over the
 * running job's page, NextHostPage moves on and EndHostPage finishes the last page. The one state
 * kept here is sOpenedHere, which ties ClosePrinter to an open made by OpenPrinter itself.
 */
#include "oldtoolkit/graphics/VEngine.h"

#include "printing/VQzPrintManager_Legacy.h"

#include "platform/paint/print/VPrintSettings.h"

namespace oldulmo {

namespace {

// Whether OpenPrinter opened the printer, so that ClosePrinter gives it back.
bool sOpenedHere = false;

HDC PageDC(VQzPrintManager_Legacy& ioManager)
{
	ulmo::VGraphicContext* page = ioManager.GetGraphicContext();
	if (!page)
		return nullptr;
	// The page's size in points, as the job's settings give it (A4 without them).
	double width = 595, height = 842;
	if (const ulmo::VPrintSettings* settings = ioManager.GetPrintSettings()) {
		width = settings->GetPageWidth();
		height = settings->GetPageHeight();
	}
	return CreateDCOverContext(*page, LONG(width), LONG(height), 72, true);
}

} // namespace

bool VEngine::OpenPrinter(bool inOpen, bool& outHeld)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	const int16_t owner = manager.GetPrinterOwner();
	outHeld = manager.IsOpenForCurrentProcess();
	// A nonzero owner that is not this process blocks the printer, whether or not inOpen is set.
	if (owner != 0 && !outHeld)
		return false;
	if (inOpen && !outHeld) {
		manager.OpenPrinter();
		outHeld = manager.IsOpenForCurrentProcess();
		// A printer already held skips this branch and leaves the flag alone, so an open made
		// elsewhere in the process is not undone by ClosePrinter.
		sOpenedHere = outHeld;
		return outHeld;
	}
	return true;
}

void VEngine::ClosePrinter()
{
	if (!sOpenedHere)
		return;
	sOpenedHere = false;
	GetLegacyPrintManager().ClosePrinter();
}

bool VEngine::GetHostPrintContext(HDC& outDC)
{
	outDC = nullptr;
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (!manager.IsOpenForCurrentProcess() || !manager.IsPrintJobOpen())
		return false;
	if (!manager.GetGraphicContext() && !manager.BeginPage())
		return false;
	outDC = PageDC(manager);
	return outDC != nullptr;
}

HDC VEngine::NextHostPage()
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	manager.EndPage();
	return manager.BeginPage() ? PageDC(manager) : nullptr;
}

void VEngine::EndHostPage() { GetLegacyPrintManager().EndPage(); }

} // namespace oldulmo
