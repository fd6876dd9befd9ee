/*
 * Runs a print job through its states: BeginDocument opens a Cairo PDF surface on a scratch file,
 * BeginPage and EndPage enclose each page, and EndDocument closes the PDF and has Output copy it
 * to a path or send it to a queue. A set fSurface means an open document, a set fPage an open
 * page. The begin and end calls return through Fail, which keeps their outcome in fLastError.
 * AbortDocument clears the open state and the scratch file, for EndDocument and the destructor
 * too.
 */
#include "platform/paint/print/VPrintJob.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFolder.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/print/CupsLibrary.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ulmo {

namespace {

// A page's context over the job's surface: the PDF's, or a recording thrown away.
class VPrintPageContext : public VCairoGraphicContext {
public:
	VPrintPageContext(cairo_surface_t* inSurface, double inScale)
		: VCairoGraphicContext(inSurface)
	{
		if (inScale != 1)
			SetTransform(VAffineTransform().Scale(inScale, inScale));
	}
};

// Empty when the folder is not known. Callers append a file name directly, so the path needs its
// trailing separator.
std::string SystemFolder(ESystemFolderKind inKind)
{
	VFilePath path;
	if (!VFolder::GetSystemFolderPath(inKind, path))
		return {};
	return path.GetPath().ToUTF8();
}

// Job names become file names: no separators, no control characters.
std::string FileNameOf(const VString& inJobName)
{
	std::string name;
	// "a/b" becomes "a_b". The cast keeps UTF-8 bytes above 0x7F, negative where char is signed,
	// from counting as control characters.
	for (char c : inJobName.ToUTF8())
		name += (c == '/' || (unsigned char)c < 0x20) ? '_' : c;
	if (name.empty() || name == "." || name == "..")
		name = "Document";
	return name + ".pdf";
}

} // namespace

// The job works on its own clone: later changes to the caller's settings do not reach it, those
// made through GetSettings do.
VPrintJob::VPrintJob(const VPrintSettings& inSettings)
	: fSettings(inSettings.Clone())
{}

VPrintJob::~VPrintJob()
{
	AbortDocument();
}

VError VPrintJob::Fail(VError inError)
{
	// Success is stored too, so it replaces the error of an earlier call; only real errors are
	// thrown.
	fLastError = inError;
	return inError == VE_OK ? VE_OK : vThrowError(inError);
}

void VPrintJob::SetProgressIndicator(VProgressIndicator* inIndicator, const VString& inPrintingText, const VString& inProcessingText)
{
	fProgress.Set(inIndicator);
	fPrintingText = inPrintingText;
	fProcessingText = inProcessingText;
}

bool VPrintJob::Idle()
{
	if (!fProgress || !fShowProgress)
		return false;
	return !fProgress->Progress(fCurrentPage);
}

VError VPrintJob::BeginDocument()
{
	// Beginning twice is no error: the open document stays as it is.
	if (IsDocumentOpen())
		return Fail(VE_OK);
	std::string folder = SystemFolder(eFK_Temporary);
	std::string path = folder + "qz-print-XXXXXX.pdf";
	// mkstemps replaces the six X's in place and creates the file; 4 is the length of the ".pdf"
	// suffix. The descriptor is not needed after that, as Cairo opens the file by its path.
	const int fd = ::mkstemps(path.data(), 4);
	if (fd < 0)
		return Fail(MakePosixError(errno));
	::close(fd);
	cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), fSettings->GetPageWidth(), fSettings->GetPageHeight());
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		// Cairo answers a surface object even on failure, so it must be destroyed. The file is
		// removed here because fPDFPath is not set yet and AbortDocument would not know it.
		cairo_surface_destroy(surface);
		std::remove(path.c_str());
		return Fail(VE_PAINT_SURFACE_FAILED);
	}
	if (!fSettings->GetJobName().IsEmpty())
		cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, fSettings->GetJobName().ToUTF8().c_str());
	fSurface = surface;
	fPDFPath = path;
	fPDFIsScratch = true;
	fCurrentPage = 0;
	fPrintedPages = 0;
	fOutputPath.Clear();
	return Fail(VE_OK);
}

VError VPrintJob::BeginPage()
{
	if (!IsDocumentOpen())
		return Fail(VE_PRINT_NO_DOCUMENT);
	// The result can be dropped: a Cairo surface keeps its error status, and EndDocument reads it.
	if (IsPageOpen())
		(void)EndPage();
	++fCurrentPage;
	// Every page begun counts, kept or not. With the range 2 to 3 and four pages, pages 1 and 4
	// are dropped, fCurrentPage ends at 4 and fPrintedPages at 2.
	const bool kept = fSettings->IsPageInRange(fCurrentPage);
	const double scale = fSettings->GetScale() / 100.0;
	if (kept) {
		// The size must be set before the page is drawn on. Reading it for each page lets paper or
		// orientation change between pages.
		cairo_pdf_surface_set_size(fSurface, fSettings->GetPageWidth(), fSettings->GetPageHeight());
		fPage = std::make_unique<VPrintPageContext>(fSurface, scale);
	} else {
		cairo_rectangle_t extent{ 0, 0, fSettings->GetPageWidth(), fSettings->GetPageHeight() };
		fDroppedPage = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extent);
		fPage = std::make_unique<VPrintPageContext>(fDroppedPage, scale);
	}
	if (fProgress && fShowProgress) {
		VString message(kept ? fPrintingText : fProcessingText);
		message.AppendUniChar(' ');
		message.AppendLong(fCurrentPage);
		message.AppendCString("...");
		fProgress->SetMessage(message);
	}
	return Fail(VE_OK);
}

VError VPrintJob::EndPage()
{
	if (!IsPageOpen())
		return Fail(VE_OK);
	if (fDroppedPage) {
		// The context goes before the surface it draws on.
		fPage.reset();
		cairo_surface_destroy(fDroppedPage);
		fDroppedPage = nullptr;
		return Fail(VE_OK);
	}
	// The cast holds because BeginPage puts nothing but a VPrintPageContext in fPage. The page is
	// shown first, as that needs the context still alive.
	cairo_show_page(static_cast<VCairoGraphicContext*>(fPage.get())->GetCairo());
	fPage.reset();
	++fPrintedPages;
	return Fail(cairo_surface_status(fSurface) == CAIRO_STATUS_SUCCESS ? VE_OK : VE_PAINT_SURFACE_FAILED);
}

void VPrintJob::CloseSurface()
{
	if (fDroppedPage) {
		fPage.reset();
		cairo_surface_destroy(fDroppedPage);
		fDroppedPage = nullptr;
	}
	fPage.reset();
	if (fSurface) {
		// Finishing writes the end of the PDF; before it the file is incomplete, so EndDocument
		// calls Output only after CloseSurface.
		cairo_surface_finish(fSurface);
		cairo_surface_destroy(fSurface);
		fSurface = nullptr;
	}
}

// Works in any state and may be repeated. The page counts, the last error and fOutputPath stay
// readable afterwards.
void VPrintJob::AbortDocument()
{
	CloseSurface();
	if (fPDFIsScratch && !fPDFPath.empty())
		std::remove(fPDFPath.c_str());
	fPDFPath.clear();
	fPDFIsScratch = false;
}

VError VPrintJob::EndDocument(bool inDrawnOutsidePages)
{
	if (!IsDocumentOpen())
		return Fail(VE_PRINT_NO_DOCUMENT);
	if (IsPageOpen())
		(void)EndPage();
	if (fPrintedPages == 0 && !inDrawnOutsidePages) {
		AbortDocument();
		return Fail(VE_OK);
	}
	if (fPrintedPages == 0) {
		// What was drawn outside pages is output all the same, on a page of its own.
		cairo_t* cairo = cairo_create(fSurface);
		cairo_show_page(cairo);
		cairo_destroy(cairo);
	}
	const bool written = cairo_surface_status(fSurface) == CAIRO_STATUS_SUCCESS;
	CloseSurface();
	VError error = written ? Output() : VE_PAINT_SURFACE_FAILED;
	AbortDocument();
	return Fail(error);
}

// A file destination wins over the kind of printer. Otherwise a queue gets the PDF, and the
// document writer turns a job named "Report" into "Report.pdf". Errors are returned as they are,
// for EndDocument to raise through Fail.
VError VPrintJob::Output()
{
	std::string target;
	if (fSettings->GetPrintDestination() == EPrintDestination::kFile)
		target = fSettings->GetDestinationPath().ToUTF8();
	else if (fSettings->GetVPrinter()->GetKind() == EPrinterKind::kQueue)
		return SendToQueue(fPDFPath);
	else
		target = SystemFolder(eFK_UserDocuments) + FileNameOf(fSettings->GetJobName());
	if (target.empty())
		return MakePosixError(ENOENT);
	std::error_code ec;
	std::filesystem::copy_file(fPDFPath, target, std::filesystem::copy_options::overwrite_existing, ec);
	if (ec)
		return MakePosixError(ec.value());
	fOutputPath = VString(std::string_view(target));
	return VE_OK;
}

VError VPrintJob::SendToQueue(const std::string& inPDF)
{
	const cups::Library* library = cups::GetLibrary();
	if (!library)
		return VE_PRINT_QUEUE_FAILED;
	std::ifstream file(inPDF, std::ios::binary);
	if (!file)
		return MakePosixError(errno ? errno : EIO);
	cups_dest_t* dests = nullptr;
	const int count = library->fGetDests2(CUPS_HTTP_DEFAULT, &dests);
	const std::string queue = fSettings->GetVPrinter()->GetName().ToUTF8();
	// The answer points into dests, so that list is freed last.
	cups_dest_t* dest = library->fGetDest(queue.c_str(), nullptr, count, dests);
	cups_dinfo_t* info = dest ? library->fCopyDestInfo(CUPS_HTTP_DEFAULT, dest) : nullptr;
	bool sent = false;
	if (info) {
		// Each fAddOption call answers the new count and may move the array, so both are carried
		// from call to call.
		int optionCount = 0;
		cups_option_t* options = nullptr;
		optionCount = library->fAddOption("copies", std::to_string(fSettings->GetCopies()).c_str(), optionCount, &options);
		if (fSettings->IsLandscape())
			optionCount = library->fAddOption("orientation-requested", "4", optionCount, &options);
		std::string title = fSettings->GetJobName().IsEmpty() ? std::string("Document") : fSettings->GetJobName().ToUTF8();
		int jobID = 0;
		if (library->fCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &jobID, title.c_str(), optionCount, options) == IPP_STATUS_OK) {
			if (library->fStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, jobID, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) == HTTP_STATUS_CONTINUE) {
				char buffer[65536];
				bool streamed = true;
				// The last read comes up short and sets the stream's fail state, but gcount still
				// tells its bytes: 150000 bytes go out as 65536, 65536 and 18928.
				while (streamed && file.read(buffer, sizeof(buffer)).gcount() > 0)
					streamed = library->fWriteRequestData(CUPS_HTTP_DEFAULT, buffer, size_t(file.gcount())) == HTTP_STATUS_CONTINUE;
				// The finishing call stands first so that it also runs after a failed write,
				// closing the request that was started.
				sent = library->fFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK && streamed;
			}
			// A job created without its whole document is cancelled rather than left in the queue.
			if (!sent)
				(void)library->fCancelDestJob(CUPS_HTTP_DEFAULT, dest, jobID);
		}
		library->fFreeOptions(optionCount, options);
		library->fFreeDestInfo(info);
	}
	library->fFreeDests(count, dests);
	return sent ? VE_OK : VE_PRINT_QUEUE_FAILED;
}

} // namespace ulmo
