#pragma once

// Report outputs: what a generator produces from a quick report goes, page by page, row by
// row and cell by cell, to one of them. Each is made by the document's output settings.

#include "printing/quickreport/VQRFontInfo.h"
#include "printing/quickreport/VQRTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CIFF_File;
class VQRDocument;
class VQRDocument_Column;

// Kind codes of output settings, as the report file stores them.
enum : int32_t { kQROutputPrinter = 2500, kQROutputTextFile = 2501, kQROutputPlexon = 2503, kQROutputHtmlFile = 2504 };

class VQROutput {
public:
	// Where and how a report is produced.
	class Settings {
	public:
		virtual ~Settings() = default;
		virtual int32_t GetKind() const = 0;
		virtual std::unique_ptr<Settings> Clone() const = 0;
		virtual std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) = 0;
		// The kind's own data in the "Outp" chunk.
		[[nodiscard]] virtual int32_t ReadData(CIFF_File&) { return 0; }
		[[nodiscard]] virtual int32_t WriteData(CIFF_File&) const { return 0; }
		// Settings of a kind code, none for an unknown one.
		static std::unique_ptr<Settings> Make(int32_t inKind);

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
	virtual void BeginRow(int32_t) {}
	virtual void Cell(const std::vector<VQRValue>&, VQRDocument_Column*, int32_t, bool) {}
	virtual int16_t CurrentRowHeight() const { return 0; }
	virtual void AddSpacing(int16_t) {}
	virtual void EndRow() {}
	virtual int16_t IsStopRequested() const { return 0; }
	virtual bool WantsProgress() const { return true; }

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
		int32_t GetKind() const override { return kQROutputTextFile; }
		std::unique_ptr<VQROutput::Settings> Clone() const override { return std::make_unique<Settings>(*this); }
		std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) override;
		[[nodiscard]] int32_t ReadData(CIFF_File& ioFile) override;
		[[nodiscard]] int32_t WriteData(CIFF_File& ioFile) const override;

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
		int32_t GetKind() const override { return kQROutputHtmlFile; }
		std::unique_ptr<VQROutput::Settings> Clone() const override { return std::make_unique<Settings>(*this); }
		std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) override;
		[[nodiscard]] int32_t ReadData(CIFF_File& ioFile) override;
		[[nodiscard]] int32_t WriteData(CIFF_File& ioFile) const override;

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
		int32_t GetKind() const override { return kQROutputPlexon; }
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
class VQROutput_Printer {
public:
	class Settings : public VQROutput::Settings {
	public:
		int32_t GetKind() const override { return kQROutputPrinter; }
		std::unique_ptr<VQROutput::Settings> Clone() const override { return std::make_unique<Settings>(*this); }
		std::unique_ptr<VQROutput> CreateOutput(VQRDocument& ioDocument) override;
		uint8_t fFlags = 0;
	};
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
