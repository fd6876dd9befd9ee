#pragma once

// One document printed with a copy of print settings: pages drawn on a Cairo PDF surface in
// points (72 per inch), the scale applied. Pages outside the page range are drawn as any
// other and dropped. At the end the PDF goes to its destination: a file, or the printer
// (a CUPS queue gets it as application/pdf; the document writer writes it to the file the
// settings give, else to "<job name>.pdf" in the user's documents). A document in which no
// page was kept, with nothing drawn outside pages, is discarded: nothing is output.

#include "platform/base/VProgressIndicator.h"
#include "platform/paint/print/VPrintSettings.h"

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace ulmo {

class VGraphicContext;

class VPrintJob : public IRefCountable {
public:
	explicit VPrintJob(const VPrintSettings& inSettings);
	~VPrintJob() override;
	VPrintJob(const VPrintJob&) = delete;
	VPrintJob& operator=(const VPrintJob&) = delete;

	VPrintSettings& GetSettings() { return *fSettings; }

	// Each answers the error it raised on the task's error context, VE_OK on success; the last
	// one stays for GetLastError.
	VError BeginDocument();
	VError BeginPage();
	VError EndPage();
	// Ends an open page and outputs the document; discards it when no page was kept and
	// nothing was drawn outside pages.
	VError EndDocument(bool inDrawnOutsidePages);
	// Ends the document without output.
	void AbortDocument();
	VError GetLastError() const { return fLastError; }

	bool IsDocumentOpen() const { return fSurface != nullptr; }
	bool IsPageOpen() const { return fPage != nullptr; }
	// The number of the page begun last (the first is 1); 0 before the first.
	sLONG GetCurrentPage() const { return fCurrentPage; }
	// Pages inside the range ended so far.
	sLONG GetPrintedPageCount() const { return fPrintedPages; }
	// The open page's context (the job owns it; valid until the page ends); null without one.
	VGraphicContext* GetGraphicContext() const { return fPage.get(); }
	// Where the last document went as a file: the destination file or the document writer's;
	// empty for a queue and before the first output.
	const VString& GetOutputPath() const { return fOutputPath; }

	// The progress: each page begun sets its message, "<text> <page>...", with the printing
	// text for pages inside the range and the processing text for the others.
	void SetProgressIndicator(VProgressIndicator* inIndicator, const VString& inPrintingText, const VString& inProcessingText);
	void SetShowProgress(bool inShow) { fShowProgress = inShow; }
	// Gives the progress a turn: true when the user stopped it.
	bool Idle();

private:
	VError Fail(VError inError);
	VError Output();
	VError SendToQueue(const std::string& inPDF);
	void CloseSurface();

	VRefPtr<VPrintSettings> fSettings;
	cairo_surface_t* fSurface = nullptr;
	std::string fPDFPath;       // the PDF being written
	bool fPDFIsScratch = false; // a temporary file, removed after output
	std::unique_ptr<VGraphicContext> fPage;
	cairo_surface_t* fDroppedPage = nullptr; // what a page outside the range draws into
	sLONG fCurrentPage = 0;
	sLONG fPrintedPages = 0;
	VError fLastError = VE_OK;
	VString fOutputPath;
	VRefPtr<VProgressIndicator> fProgress;
	VString fPrintingText;
	VString fProcessingText;
	bool fShowProgress = false;
};

} // namespace ulmo
