/*
 * Prints a document or range by fitting its layout to the print settings' paper, choosing the
 * pages and drawing them on the print manager's Cairo context. The layout takes the paper's size
 * before a range is turned into page numbers, since a new size can move the page breaks. In the
 * other direction, a document's page size becomes the paper and orientation of the print record.
 */
#include "document/VQuillonPrinting.h"

#include "document/VQuillonComponent.h"

#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/print/VPrintSettings.h"
#include "platform/scribe/VDocTextLayout.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace ulmo;

namespace {

constexpr sLONG kLastPageAsked = 1000000;

} // namespace

bool PrintQuillonDocument(VDBLanguageContext* inContext, const VQuillonDocumentObject& inTarget)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (manager.IsOpenForCurrentProcess())
		return false;
	// The document's layout on pages, laid out on the paper below (never an area's own layout).
	const VRefPtr<VDocTextLayout> pages = inTarget.RetainComputedPageLayout(inContext);
	VDocTextLayout& layout = *pages;
	layout.SetLineFrames((VQuillonComponent::GetDebugFlags() & kQuillonDebugLineFrames) != 0);
	VRefPtr<VPrintSettings> settings(manager.GetPrintSettings());
	if (!settings)
		settings = VRefPtr<VPrintSettings>(new VPrintSettings(), false);
	if (!settings->GetVPrinter() || settings->GetPaper().fWidth <= 0 || settings->GetPaper().fHeight <= 0)
		return false;
	// The paper's size, in whole points, when it is not the document's.
	const double width = std::round(settings->GetPageWidth()), height = std::round(settings->GetPageHeight());
	const VDocLayoutPage& first = layout.GetPages().front();
	// Rounded sizes are compared, so a page 595.28 wide on paper 595 wide needs no new layout.
	if (std::round(first.fWidth) != width || std::round(first.fHeight) != height)
		layout.SetPageSize(width, height);

	sLONG rangeFirst = 1, rangeLast = kLastPageAsked;
	if (inTarget.IsRange()) {
		sLONG start = 0, end = 0;
		inTarget.GetRange(start, end);
		layout.GetPageRangeFromCharRange(start, end, rangeFirst, rangeLast);
		// The layout counts pages from 0, the settings from 1; PrintPage below gets the number
		// less one.
		++rangeFirst;
		++rangeLast;
	}
	const sLONG settingsLast = settings->GetLastPage() < 1 ? kLastPageAsked : settings->GetLastPage();
	const sLONG last = std::min(layout.GetNumPage(), rangeLast);
	// For a range on pages 3 to 5 and settings from page 4 with no last page, last is 5, from is 4
	// and to is 5.
	const sLONG from = std::max(rangeFirst, std::min(last, settings->GetFirstPage()));
	const sLONG to = std::max(rangeFirst, std::min(last, settingsLast));

	manager.OpenPrinter();
	if (!manager.OpenPrintDocument()) {
		manager.ClosePrinter();
		return false;
	}
	bool printed = false;
	// The second test is needed because from and to are raised to rangeFirst, which may lie past
	// the layout's end.
	for (sLONG page = from; page <= to && page <= layout.GetNumPage(); ++page) {
		if (!manager.BeginPage())
			break;
		// Without a Cairo context the page is still begun and ended, but does not count as
		// printed.
		if (auto* context = dynamic_cast<VCairoGraphicContext*>(manager.GetGraphicContext()); context && context->GetCairo()) {
			layout.PrintPage(context->GetCairo(), page - 1);
			printed = true;
		}
		manager.EndPage();
	}
	manager.ClosePrintDocument();
	manager.ClosePrinter();
	return printed;
}

void SetPrinterPageFromDocument(const VQuillonDocumentObject& inDocument)
{
	const VRefPtr<VDocTextLayout> layout = inDocument.RetainPageLayout();
	const VDocLayoutPage& page = layout->GetPages().front();
	VRefPtr<VPrintSettings> settings = CreatePrintSettingsFromPrintRecord();
	if (!settings)
		return;
	// Orientation is read before the sides are sorted: a page of 842 by 595 becomes paper of 595
	// by 842 with landscape set.
	const bool landscape = page.fWidth > page.fHeight;
	const double width = std::min(page.fWidth, page.fHeight), height = std::max(page.fWidth, page.fHeight);
	VPaper paper{ VString(std::to_string(int(std::lround(width))) + "x" + std::to_string(int(std::lround(height)))), width, height };
	if (const VPrinter* printer = settings->GetVPrinter())
		for (const VPaper& known : printer->GetPapers())
			if (std::fabs(known.fWidth - width) < 1 && std::fabs(known.fHeight - height) < 1)
				paper = known;
	settings->SetPaper(paper);
	settings->SetLandscape(landscape);
	ApplyPrintSettingsToPrintRecord(*settings);
}
