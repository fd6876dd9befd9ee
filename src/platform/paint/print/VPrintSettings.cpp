/*
 * Builds the printers a job can use and keeps a job's settings within range. Queues are read from
 * CUPS afresh at each listing and the document writer is added last, so a list has at least one
 * printer, which GetDefaultPrinter relies on. Each VPrinter likewise has at least one paper, which
 * VPrintSettings relies on when it takes the first. The numeric setters correct their values on
 * the way in, so VPrintJob uses them unchecked.
 */
#include "platform/paint/print/VPrintSettings.h"

#include "platform/paint/print/CupsLibrary.h"

#include <algorithm>

namespace ulmo {

namespace {

struct StandardPaper {
	const char* fName;
	double fWidth;
	double fHeight;
};

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

// ISO sizes from their millimetres, the others from inches: the points CUPS and Cairo use.
constexpr StandardPaper kStandardPapers[] = {
	{ "A4", 210 * kPointsPerMillimetre, 297 * kPointsPerMillimetre },
	{ "A5", 148 * kPointsPerMillimetre, 210 * kPointsPerMillimetre },
	{ "A3", 297 * kPointsPerMillimetre, 420 * kPointsPerMillimetre },
	{ "Letter", 612, 792 },
	{ "Legal", 612, 1008 },
	{ "Tabloid", 792, 1224 },
};

// CUPS gives media sizes in hundredths of a millimetre: a width of 21000 becomes 595.28 points.
constexpr double kPointsPerHundredthMillimetre = 72.0 / 2540.0;

// An empty answer is allowed: the VPrinter constructor then puts in the default paper.
std::vector<VPaper> ReadQueuePapers(const cups::Library& inCups, cups_dest_t* inDest)
{
	std::vector<VPaper> papers;
	cups_dinfo_t* info = inCups.fCopyDestInfo(CUPS_HTTP_DEFAULT, inDest);
	if (!info)
		return papers;
	const int count = inCups.fGetDestMediaCount(CUPS_HTTP_DEFAULT, inDest, info, CUPS_MEDIA_FLAGS_DEFAULT);
	for (int i = 0; i < count; ++i) {
		cups_size_t size{};
		if (!inCups.fGetDestMediaByIndex(CUPS_HTTP_DEFAULT, inDest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
			continue;
		// A page without width or height could not be printed on, so such an entry is left out.
		if (size.width <= 0 || size.length <= 0)
			continue;
		papers.push_back({ VString(size.media), size.width * kPointsPerHundredthMillimetre, size.length * kPointsPerHundredthMillimetre });
	}
	inCups.fFreeDestInfo(info);
	return papers;
}

// The queues in CUPS's order, the default one first.
std::vector<VRefPtr<VPrinter>> ListQueues()
{
	std::vector<VRefPtr<VPrinter>> printers;
	const cups::Library* library = cups::GetLibrary();
	if (!library)
		return printers;
	cups_dest_t* dests = nullptr;
	const int count = library->fGetDests2(CUPS_HTTP_DEFAULT, &dests);
	for (int i = 0; i < count; ++i) {
		if (dests[i].instance)
			continue; // an instance is its queue with other options
		auto printer = VRefPtr<VPrinter>::Make(VString(dests[i].name), EPrinterKind::kQueue, ReadQueuePapers(*library, &dests[i]));
		// A queue need not have these options; a null answer becomes an empty description below.
		const char* location = library->fGetOption("printer-location", dests[i].num_options, dests[i].options);
		const char* model = library->fGetOption("printer-make-and-model", dests[i].num_options, dests[i].options);
		printer->SetDescription(VString(location ? location : ""), VString(model ? model : ""));
		// With queues A, B and C and B the default, the list becomes B, A, C.
		if (dests[i].is_default)
			printers.insert(printers.begin(), printer);
		else
			printers.push_back(printer);
	}
	// Names and options belong to dests, so it is freed only after the last printer is built.
	library->fFreeDests(count, dests);
	return printers;
}

} // namespace

VPaper GetDefaultPaper()
{
	VPaper paper;
	(void)FindStandardPaper(VString("A4"), paper);
	return paper;
}

// The answer carries the table's spelling, so "a4" gives "A4". Without a match outPaper is left
// untouched.
bool FindStandardPaper(const VString& inName, VPaper& outPaper)
{
	for (const StandardPaper& paper : kStandardPapers) {
		if (inName.EqualToString(VString(paper.fName))) {
			outPaper = { VString(paper.fName), paper.fWidth, paper.fHeight };
			return true;
		}
	}
	return false;
}

// --- VPrinter

VPrinter::VPrinter(const VString& inName, EPrinterKind inKind, std::vector<VPaper> inPapers)
	: fName(inName)
	, fKind(inKind)
	, fPapers(std::move(inPapers))
{
	// Keeps GetPapers non-empty, so front() may be called on it without a test.
	if (fPapers.empty())
		fPapers.push_back(GetDefaultPaper());
}

void VPrinter::SetDescription(const VString& inLocation, const VString& inModel)
{
	fLocation = inLocation;
	fModel = inModel;
}

// Makes a new object at each call, so compare writers by kind or name, not by pointer.
VRefPtr<VPrinter> VPrinter::GetDocumentWriter()
{
	std::vector<VPaper> papers;
	for (const StandardPaper& paper : kStandardPapers)
		papers.push_back({ VString(paper.fName), paper.fWidth, paper.fHeight });
	auto writer = VRefPtr<VPrinter>::Make(VString("Document Writer"), EPrinterKind::kDocumentWriter, std::move(papers));
	writer->SetDescription(VString(), VString("PDF files"));
	return writer;
}

std::vector<VRefPtr<VPrinter>> VPrinter::ListPrinters()
{
	std::vector<VRefPtr<VPrinter>> printers = ListQueues();
	printers.push_back(GetDocumentWriter());
	return printers;
}

VRefPtr<VPrinter> VPrinter::FindPrinter(const VString& inName)
{
	// The document writer is known without asking the print server.
	VRefPtr<VPrinter> writer = GetDocumentWriter();
	// The writer is compared first, so its name wins over a queue of the same name.
	if (writer->GetName().EqualToStringRaw(inName))
		return writer;
	// Reads the papers of every queue before the names are compared, so a search costs as much as
	// a full listing.
	for (VRefPtr<VPrinter>& printer : ListQueues())
		if (printer->GetName().EqualToStringRaw(inName))
			return printer;
	return nullptr;
}

VRefPtr<VPrinter> VPrinter::GetDefaultPrinter()
{
	// ListQueues puts the default queue first and the writer closes the list, so front() gives the
	// default, else the first queue, else the writer.
	return ListPrinters().front();
}

// --- VPrintSettings

VPrintSettings::VPrintSettings()
	: VPrintSettings(VPrinter::GetDefaultPrinter().Get())
{}

// A null printer means the document writer. fPaper is read from fPrinter, so fPrinter must stay
// declared before it in the class.
VPrintSettings::VPrintSettings(VPrinter* inPrinter)
	: fPrinter(inPrinter ? VRefPtr<VPrinter>(inPrinter) : VPrinter::GetDocumentWriter())
	, fPaper(fPrinter->GetPapers().front())
{}

// The copy shares the printer object; paper, range and the other values are its own.
VRefPtr<VPrintSettings> VPrintSettings::Clone() const
{
	return VRefPtr<VPrintSettings>::Make(*this);
}

void VPrintSettings::SetVPrinter(VPrinter* inPrinter)
{
	// Ignoring null keeps fPrinter set at all times; VPrintJob uses it without a test.
	if (!inPrinter)
		return;
	fPrinter.Set(inPrinter);
	const std::vector<VPaper>& papers = inPrinter->GetPapers();
	// Papers are matched by name alone, so a current "A4" keeps its own measurements even if the
	// new printer lists others for that name.
	const bool listed = std::any_of(papers.begin(), papers.end(), [&](const VPaper& inPaper) { return inPaper.fName.EqualToString(fPaper.fName); });
	if (!listed)
		fPaper = papers.front();
}

void VPrintSettings::SetScale(sLONG inScale)
{
	// A scale of 0 becomes 1 and 5000 becomes 1000. Zero must not get through: it would give the
	// page a transform that cannot be inverted.
	fScale = std::clamp<sLONG>(inScale, 1, 1000);
}

void VPrintSettings::SetCopies(sLONG inCopies)
{
	fCopies = std::clamp<sLONG>(inCopies, 1, 999);
}

void VPrintSettings::SetPageRange(sLONG inFirst, sLONG inLast)
{
	// (0, 0) becomes 1 and -1, all pages. The two are not compared: (5, 3) is kept and puts no
	// page in range.
	fFirstPage = std::max<sLONG>(inFirst, 1);
	fLastPage = inLast < 1 ? -1 : inLast;
}

void VPrintSettings::SetPrintDestination(EPrintDestination inDestination, const VString& inPath)
{
	fDestination = inDestination;
	// Choosing the printer clears the path, so an earlier file's path does not linger.
	fPath = inDestination == EPrintDestination::kFile ? inPath : VString();
}

} // namespace ulmo
