#pragma once

// What a print job prints to and how: the printer (a CUPS destination, or the document
// writer, which writes PDF files), the paper and its orientation, the scale, the copies and
// the page range, the job's name and where the document goes (the printer, or a PDF file).

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <vector>

namespace ulmo {

// A paper size in points (1/72 inch), portrait.
struct VPaper {
	VString fName;
	double fWidth = 0;
	double fHeight = 0;
};

// A4, the paper of a printer that lists none.
VPaper GetDefaultPaper();
// The standard sizes by name ("A4", "A5", "A3", "Letter", "Legal", "Tabloid"), case ignored;
// false for another name.
bool FindStandardPaper(const VString& inName, VPaper& outPaper);

enum class EPrinterKind {
	kQueue,          // a CUPS destination: the document goes to the print server
	kDocumentWriter, // writes the document as a PDF file
};

class VPrinter : public IRefCountable {
public:
	VPrinter(const VString& inName, EPrinterKind inKind, std::vector<VPaper> inPapers = {});

	const VString& GetName() const { return fName; }
	EPrinterKind GetKind() const { return fKind; }
	// Never empty: a printer that lists none has the default paper.
	const std::vector<VPaper>& GetPapers() const { return fPapers; }
	// Where it is and what it is, as its server describes it; empty when it does not.
	const VString& GetLocation() const { return fLocation; }
	const VString& GetModel() const { return fModel; }
	void SetDescription(const VString& inLocation, const VString& inModel);

	// The printers of the machine: the CUPS destinations (of the server CUPS_SERVER names,
	// else the local one; none when CUPS cannot be reached), then the document writer.
	static std::vector<VRefPtr<VPrinter>> ListPrinters();
	// By name, case and all; null for an unknown one.
	static VRefPtr<VPrinter> FindPrinter(const VString& inName);
	// CUPS's default destination, else its first, else the document writer.
	static VRefPtr<VPrinter> GetDefaultPrinter();
	static VRefPtr<VPrinter> GetDocumentWriter();

private:
	VString fName;
	EPrinterKind fKind;
	std::vector<VPaper> fPapers;
	VString fLocation;
	VString fModel;
};

enum class EPrintDestination {
	kPrinter,
	kFile,
};

class VPrintSettings : public IRefCountable {
public:
	// The default printer with its first paper, portrait, 100 %, one copy, all pages.
	VPrintSettings();
	explicit VPrintSettings(VPrinter* inPrinter);
	VRefPtr<VPrintSettings> Clone() const;

	VPrinter* GetVPrinter() const { return fPrinter.Get(); }
	// Takes the printer's first paper when the current one is not among its papers.
	void SetVPrinter(VPrinter* inPrinter);

	const VPaper& GetPaper() const { return fPaper; }
	void SetPaper(const VPaper& inPaper) { fPaper = inPaper; }
	bool IsLandscape() const { return fLandscape; }
	void SetLandscape(bool inLandscape) { fLandscape = inLandscape; }
	// The page as printed, in points: the paper turned for landscape.
	double GetPageWidth() const { return fLandscape ? fPaper.fHeight : fPaper.fWidth; }
	double GetPageHeight() const { return fLandscape ? fPaper.fWidth : fPaper.fHeight; }

	// Percent, clamped to 1..1000.
	sLONG GetScale() const { return fScale; }
	void SetScale(sLONG inScale);
	// Clamped to 1..999.
	sLONG GetCopies() const { return fCopies; }
	void SetCopies(sLONG inCopies);

	// First 1 or more; last -1 for "to the end". A first page below 1 becomes 1, a last page
	// below 1 (other than -1) becomes -1.
	void SetPageRange(sLONG inFirst, sLONG inLast);
	sLONG GetFirstPage() const { return fFirstPage; }
	sLONG GetLastPage() const { return fLastPage; }
	bool IsPageInRange(sLONG inPage) const { return inPage >= fFirstPage && (fLastPage < 0 || inPage <= fLastPage); }

	const VString& GetJobName() const { return fJobName; }
	void SetJobName(const VString& inName) { fJobName = inName; }
	bool IsPrintPreview() const { return fPreview; }
	void SetPrintPreview(bool inPreview) { fPreview = inPreview; }

	EPrintDestination GetPrintDestination() const { return fDestination; }
	// A POSIX path for a file; ignored for the printer.
	const VString& GetDestinationPath() const { return fPath; }
	void SetPrintDestination(EPrintDestination inDestination, const VString& inPath);

private:
	VRefPtr<VPrinter> fPrinter;
	VPaper fPaper;
	bool fLandscape = false;
	sLONG fScale = 100;
	sLONG fCopies = 1;
	sLONG fFirstPage = 1;
	sLONG fLastPage = -1;
	VString fJobName;
	bool fPreview = false;
	EPrintDestination fDestination = EPrintDestination::kPrinter;
	VString fPath;
};

} // namespace ulmo
