#pragma once

// Report outputs: what a generator produces from a quick report goes, page by page, row by
// row and cell by cell, to one of them. Each is made by the document's output settings.

#include "printing/quickreport/VQRFontInfo.h"
#include "printing/quickreport/VQRTypes.h"

#include "platform/base/VServiceSlot.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VGraphicContext;
struct VRect;
} // namespace ulmo
class CIFF_File;
class VQRDocument;
struct VQRHeaderFooter;
class VQRDocument_Column;

// Kind codes of output settings, as the report file stores them.
enum : int32_t { kQROutputPrinter = 2500, kQROutputTextFile = 2501, kQROutputPlexon = 2503, kQROutputHtmlFile = 2504 };

// The save dialog a file output without a path asks for one with: the path chosen for the
// default file name over the file kind, empty when cancelled. Without the dialogs' area none is
// chosen.
class IQRPathDialog {
public:
	virtual ~IQRPathDialog() = default;
	virtual std::string AskSavePath(const std::string& inDefaultName, const std::string& inFileKind) = 0;
};
ulmo::VServiceSlot<IQRPathDialog>& QRPathDialogSlot();

class VQROutput {
public:
	// Where and how a report is produced.
	class Settings {
	public:
		virtual ~Settings() = default;
		virtual int32_t GetKindCode() const = 0;
		virtual std::unique_ptr<Settings> Clone() const = 0;
		virtual std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) = 0;
		// The kind's own data in the "Outp" chunk.
		[[nodiscard]] virtual int32_t ReadFromIFF(CIFF_File&) { return 0; }
		[[nodiscard]] virtual int32_t WriteToIFF(CIFF_File&) const { return 0; }
		// Settings of a kind code, none for an unknown one.
		static std::unique_ptr<Settings> Make(int32_t inKind);
		// Ready for a run: the file kinds ask for their path when they have none.
		virtual bool PrepareDestination(VQRDocument&) { return true; }
		// The save dialog of the default name over the file kind; whether a path was chosen.
		bool AskPath(const std::string& inDefaultName, const std::string& inFileKind);

		// The destination file of the file kinds.
		std::string fPath;
	};

	explicit VQROutput(VQRDocument& ioDocument)
		: fDocument(ioDocument)
	{
	}
	virtual ~VQROutput() = default;

	virtual bool WouldOverflow(int32_t) { return false; }
	virtual bool Open() = 0;
	virtual void Close() {}
	virtual bool BeginPage()
	{
		fPageOpen = true;
		return true;
	}
	virtual void EndPage() { fPageOpen = false; }
	virtual bool IsPageOpen() const { return fPageOpen; }
	virtual void BeginHeader() {}
	virtual void TitleCell(const VQRValue*, VQRDocument_Column*, int32_t, bool, bool) {}
	virtual void EndHeader() {}
	// The measuring pass of the outputs that lay out columns by their contents: the width and
	// height a title or a cell needs (others measure nothing).
	virtual void MeasureTitle(const VQRValue*, VQRDocument_Column*, int32_t, int32_t& outWidth, int32_t& outHeight) { outWidth = outHeight = 0; }
	virtual void BeginRow(int32_t) {}
	virtual void Cell(const std::vector<VQRValue>&, VQRDocument_Column*, int32_t, bool) {}
	// inWidth is 0 for a column of automatic width; the width answered is at least it.
	virtual void MeasureCell(const std::vector<VQRValue>&, VQRDocument_Column*, int32_t, bool, int32_t inWidth, int32_t& outWidth, int32_t& outHeight)
	{
		outWidth = inWidth;
		outHeight = 0;
	}
	// The size of a text in the font wrapped at the width (0: no limit).
	virtual void MeasureText(const VQRFontInfo&, const std::string&, int32_t, int32_t& outWidth, int32_t& outHeight) { outWidth = outHeight = 0; }
	virtual int16_t CurrentRowHeight() const { return 0; }
	virtual void AddSpacing(int16_t) {}
	virtual void EndRow() {}
	virtual int16_t IsStopRequested() const { return 0; }
	virtual bool WantsProgress() const { return true; }
	// The output's page setup dialog; whether it was accepted (outputs without one: false).
	virtual bool DoPageSetup() { return false; }

	int32_t FindColumnIndex(const VQRDocument_Column* inColumn) const;

protected:
	VQRDocument& fDocument;
	bool fPageOpen = false;
};

// Delimited text: one line per row, one field per column.
class VQROutput_TextFile : public VQROutput {
public:
	class Settings : public VQROutput::Settings {
	public:
		int32_t GetKindCode() const override { return kQROutputTextFile; }
		std::unique_ptr<VQROutput::Settings> Clone() const override { return std::make_unique<Settings>(*this); }
		std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) override;
		bool PrepareDestination(VQRDocument&) override { return !fPath.empty() || AskPath("My Report.txt", "public.plain-text"); }
		[[nodiscard]] int32_t ReadFromIFF(CIFF_File& ioFile) override;
		[[nodiscard]] int32_t WriteToIFF(CIFF_File& ioFile) const override;

		uint8_t fFieldDelimiter = 9;
		uint8_t fRecordDelimiter = 13;
		bool fUnicode = true; // UTF-8 with its mark; otherwise Latin-1
	};

	VQROutput_TextFile(Settings& ioSettings, VQRDocument& ioDocument);
	~VQROutput_TextFile() override;

	bool Open() override;
	void Close() override;
	void BeginHeader() override { fFirstCellWritten = false; }
	void TitleCell(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t inRowKind, bool inFirst, bool inLast) override;
	void EndHeader() override { EndLine(); }
	void BeginRow(int32_t) override { fFirstCellWritten = false; }
	void Cell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inSuppress) override;
	void EndRow() override;

private:
	void WriteText(const std::string& inUTF8);
	void EndLine();

	Settings& fSettings;
	std::FILE* fFile = nullptr;
	int32_t fRowsWritten = 0;
	bool fFirstCellWritten = false;
};

// A page made from an HTML template whose comments mark the header, rows and cells.
class VQROutput_HtmlFile : public VQROutput {
public:
	class Settings : public VQROutput::Settings {
	public:
		// New settings start from the default page.
		Settings() { LoadDefaultTemplate(); }
		int32_t GetKindCode() const override { return kQROutputHtmlFile; }
		std::unique_ptr<VQROutput::Settings> Clone() const override { return std::make_unique<Settings>(*this); }
		std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) override;
		bool PrepareDestination(VQRDocument&) override { return !fPath.empty() || AskPath("My Report.html", "public.html"); }
		[[nodiscard]] int32_t ReadFromIFF(CIFF_File& ioFile) override;
		[[nodiscard]] int32_t WriteToIFF(CIFF_File& ioFile) const override;

		// An empty template is the default page again.
		void SetTemplate(const std::string& inTemplate);
		const std::string& GetTemplate() const { return fTemplate; }
		void LoadDefaultTemplate();

		std::string fTemplate; // UTF-8
	};

	VQROutput_HtmlFile(Settings& ioSettings, VQRDocument& ioDocument);
	~VQROutput_HtmlFile() override;

	bool Open() override;
	void Close() override;
	void BeginHeader() override { fCurrentRow.clear(); }
	void TitleCell(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t inRowKind, bool inFirst, bool inLast) override;
	void EndHeader() override;
	void BeginRow(int32_t inRowKind) override;
	void Cell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inSuppress) override;
	void EndRow() override;

	// The page Close wrote.
	const std::string& GetPage() const { return fPage; }

private:
	std::string BuildCell(const std::string& inText, std::string inTemplate, const VQRFontInfo& inFont) const;

	Settings& fSettings;
	std::FILE* fFile = nullptr;
	std::string fRowTemplate, fCellTemplate, fHeaderTemplate, fHeaderCellTemplate;
	std::string fCurrentRow, fHeaderRow, fBody, fPage;
	int32_t fRowsBegun = 0;
	bool fRowHasContent = false;
};

// The report as SYLK text for the older spreadsheet plug-in, or for a caller's text.
class VQROutput_Plexon : public VQROutput {
public:
	class Settings : public VQROutput::Settings {
	public:
		int32_t GetKindCode() const override { return kQROutputPlexon; }
		std::unique_ptr<VQROutput::Settings> Clone() const override { return std::make_unique<Settings>(*this); }
		std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) override;

		// Where the text goes, cleared when the run that uses it ends; without one the text
		// would open a spreadsheet window, which needs the plug-in.
		std::string* fResult = nullptr;
	};

	VQROutput_Plexon(Settings& ioSettings, VQRDocument& ioDocument);
	~VQROutput_Plexon() override;

	bool Open() override;
	void Close() override;
	void BeginHeader() override;
	void TitleCell(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t inRowKind, bool inFirst, bool inLast) override;
	void EndHeader() override;
	void BeginRow(int32_t inRowKind) override;
	void Cell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inSuppress) override;

private:
	char AlignmentLetter(const VQRDocument_Column* inColumn, int32_t inRowCode) const;

	Settings& fSettings;
	std::unique_ptr<class SylkReport> fWriter;
	int32_t fRow = 0;
	int32_t fCellCount = 0;
	int32_t fLastRecord = 1;
	int32_t fLastRowCode = 0;
};

// The printer settings; the printer output itself draws through the print manager.
class CReportPrintSession;
constexpr uint8_t kQRPrintWithoutDialogs = 1;

// The report printed on the current printer through the print manager: each row buffered and
// drawn when it ends, as tall as its tallest cell, with the page header and footer bands,
// alternating row colours and cell borders; repeated values show on each page's first row.
class VQROutput_Printer : public VQROutput {
public:
	class Settings : public VQROutput::Settings {
	public:
		int32_t GetKindCode() const override { return kQROutputPrinter; }
		std::unique_ptr<VQROutput::Settings> Clone() const override { return std::make_unique<Settings>(*this); }
		std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) override;
		// kQRPrintWithoutDialogs: print without the print dialog.
		uint8_t fFlags = 0;
	};

	VQROutput_Printer(Settings& ioSettings, VQRDocument& ioDocument);
	~VQROutput_Printer() override;

	bool WouldOverflow(int32_t inHeight) override;
	bool Open() override;
	void Close() override;
	bool BeginPage() override;
	void EndPage() override;
	void BeginHeader() override { fHeaderRowHeight = 0; }
	void TitleCell(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t inRowKind, bool inFirst, bool inLast) override;
	void MeasureTitle(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t inRowKind, int32_t& outWidth, int32_t& outHeight) override;
	void EndHeader() override;
	void BeginRow(int32_t inRowKind) override;
	void Cell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inSuppress) override;
	void MeasureCell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inRepeated, int32_t inWidth, int32_t& outWidth, int32_t& outHeight) override;
	void MeasureText(const VQRFontInfo& inFont, const std::string& inText, int32_t inWidth, int32_t& outWidth, int32_t& outHeight) override { MeasureReportText(inFont, inText, inWidth, outWidth, outHeight); }
	int16_t CurrentRowHeight() const override { return fRowHeight; }
	void AddSpacing(int16_t inSpacing) override;
	void EndRow() override;
	int16_t IsStopRequested() const override;
	bool WantsProgress() const override { return false; }
	// The page setup dialog over the current print record.
	bool DoPageSetup() override;

	// A rectangle by position and size, in points.
	struct PageRect {
		int32_t fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
	};
	// The paper and the report area of the current print record under the document's margins.
	void GetPageRectsOld(PageRect& outPaper, PageRect& outArea) const;
	void GetPageRects(ulmo::VRect& outPaper, ulmo::VRect& outArea) const;

	// A page band in the report area: its picture by its placement (at the area's top for the
	// header, its bottom for the footer) and its three texts in its font, clipped to the area.
	// A page number above 0 replaces the codes of the texts; 0 draws them as they are.
	static void DrawPageBand(ulmo::VGraphicContext& ioContext, const VQRHeaderFooter& inBand, const ulmo::VRect& inArea, bool inHeader, int32_t inPage);

	// The text's size in the font, wrapped at the width (0: no limit), in whole points.
	static void MeasureReportText(const VQRFontInfo& inFont, const std::string& inText, int32_t inWidth, int32_t& outWidth, int32_t& outHeight);
	int16_t GetPageNumber() const { return fPageNumber; }

private:
	struct VQRCellBuffer {
		std::vector<VQRValue> fValues;
		VQRDocument_Column* fColumn = nullptr;
		int32_t fRowKind = 0;
		int32_t fX = 0;
		int32_t fWidth = 0;
		bool fRepeated = false;
		VQRCellBorders fBorders;
	};
	struct BorderRecord {
		int32_t fTop = 0, fBottom = 0, fLeft = 0, fRight = 0;
		VQRCellBorders fBorders;
	};

	void EnsurePrintSession();
	void ReleasePrintSession();
	void DrawBand(bool inHeader);
	std::string CellText(const VQRCellBuffer& inCell, const VQRValue& inValue) const;
	// 0 left, 1 centre, 2 right.
	int16_t CellAlignment(const VQRCellBuffer& inCell) const;
	std::string TitleFormat(const VQRDocument_Column* inColumn, int32_t inRowKind) const;
	static int32_t PictureFormat(const VQRCellBuffer& inCell);
	int32_t MeasureCell(const VQRCellBuffer& inCell) const;
	void DrawCell(const VQRCellBuffer& inCell);
	void DrawCellLines(const VQRCellBuffer& inCell, size_t inIndex);
	void DrawLine(const VQRBorderLine& inLine, double inX1, double inY1, double inX2, double inY2);
	// The lines and texts are drawn in the open page's context; none, nothing is drawn.
	ulmo::VGraphicContext* Context() const;
	VQRFontInfo CellFont(const VQRDocument_Column* inColumn, int32_t inRowKind) const;

	Settings& fSettings;
	std::unique_ptr<CReportPrintSession> fSession;
	int32_t fSessionUsers = 0;
	std::vector<VQRCellBuffer> fRowCells;
	std::vector<BorderRecord> fBorderRecords;
	int32_t fY = 0;
	int32_t fRowsOnPage = 0;
	int32_t fRowSpacing = 0;
	int32_t fRowKind = 0;
	int32_t fAreaLeft = 0, fAreaTop = 0, fAreaWidth = 0, fAreaHeight = 0;
	int16_t fPageNumber = 0;
	int16_t fRowHeight = 0;
	int16_t fHeaderRowHeight = 0;
	int16_t fLastPage = 0;
	const VQRDocument_Column* fPreviousCellColumn = nullptr;
	bool fSameKind = false;
};

// The printer output with the process's preview requested while it lives: the print manager
// routes the pages to the print preview. Inside a held print job the job decides.
class VQROutput_PrinterPreview : public VQROutput_Printer {
public:
	// Stored as printer settings: a preview destination reads back as the printer.
	class Settings : public VQROutput_Printer::Settings {
	public:
		std::unique_ptr<VQROutput::Settings> Clone() const override { return std::make_unique<Settings>(*this); }
		std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) override;
	};

	VQROutput_PrinterPreview(Settings& ioSettings, VQRDocument& ioDocument);
	~VQROutput_PrinterPreview() override;

private:
	bool fSavedPreviewRequested = false;
	bool fSwitched = false;
};

// --- Template language of the HTML output
// Escapes a text for HTML: pure ASCII, characters outside 32...127 as numeric references.
std::string EscapeQRHtml(const std::string& inUTF8);
// Where a tag "<!--#Name-->" or "<!--#Name;N-->" (or its closing form) stands from inFrom;
// outNumber is N (0 without), outEnd the position after it. npos when none.
size_t FindQRTag(const std::string& inText, const std::string& inName, bool inClosing, size_t inFrom, int32_t* outNumber, size_t* outEnd);
// The content of the first block of the tag; empty when none.
std::string QRBlockContent(const std::string& inText, const std::string& inName);
// Replaces the first block of the tag (both tags included); false when none.
bool ReplaceQRBlock(std::string& ioText, const std::string& inName, const std::string& inBy);
bool ReplaceQRMarker(std::string& ioText, const std::string& inName, bool inClosing, const std::string& inBy);
// "#rrggbb" of a packed colour (red in the low byte).
std::string QRHtmlColor(int32_t inColor);
// The page a new HTML destination starts from.
extern const char* const kQRDefaultHtmlTemplate;
