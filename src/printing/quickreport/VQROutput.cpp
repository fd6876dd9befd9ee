/*
 * Carries a report out as delimited text, as an HTML page or as SYLK text. A settings object, made
 * from its kind code, creates the matching output, which keeps a reference to it and so must not
 * outlive it. A run goes through Open, the title cells between BeginHeader and EndHeader, the rows
 * with their cells, and Close. The text output writes to its file as cells arrive, the HTML output
 * collects strings and fills its page template in Close, and the SYLK output hands its cells to a
 * writer that lives from Open to Close.
 */
#include "printing/quickreport/VQROutput.h"

#include "printing/iff/CIFF_File.h"
#include "printing/quickreport/SylkReport.h"
#include "printing/quickreport/VQRDocument.h"

#include "platform/base/VString.h"

#include <algorithm>
#include <cstring>

namespace {

// UTF-8 to UTF-16 code points, one at a time.
uint32_t NextCodePoint(const std::string& inText, size_t& ioIndex)
{
	// The index must be below the text's size on entry. At least this one byte is consumed, which
	// is what lets the callers' loops end on malformed text too.
	const uint8_t lead = uint8_t(inText[ioIndex++]);
	int32_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
	// The lead byte gives its low bits and each following byte six more. E2 82 AC starts as 2,
	// becomes 0x82 and ends as 0x20AC, the euro sign.
	uint32_t code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
	// A sequence cut short ends at the first byte that is not a continuation byte; that byte is
	// left for the next call.
	while (extra-- > 0 && ioIndex < inText.size() && (uint8_t(inText[ioIndex]) & 0xC0) == 0x80)
		code = (code << 6) | (uint8_t(inText[ioIndex++]) & 0x3F);
	return code;
}

std::string LineFeedsAsBreaks(const std::string& inText)
{
	std::string out;
	for (const char c : inText)
		if (c == '\n')
			out += "<br>";
		else
			out += c;
	return out;
}

// The format index is two below the row kind: kind 1 asks for -1, the detail format, and kind 3
// for 1. Without a column the format is empty.
std::string FormatForRow(const VQRDocument_Column* inColumn, int32_t inRowKind)
{
	return inColumn ? inColumn->GetFormat(inRowKind - 2, false) : std::string();
}

} // namespace

std::unique_ptr<VQROutput::Settings> VQROutput::Settings::Make(int32_t inKind)
{
	switch (inKind) {
		case kQROutputPrinter:
			return std::make_unique<VQROutput_Printer::Settings>();
		case kQROutputTextFile:
			return std::make_unique<VQROutput_TextFile::Settings>();
		case kQROutputHtmlFile:
			return std::make_unique<VQROutput_HtmlFile::Settings>();
		case kQROutputPlexon:
			return std::make_unique<VQROutput_Plexon::Settings>();
		default:
			return nullptr;
	}
}

int32_t VQROutput::FindColumnIndex(const VQRDocument_Column* inColumn) const
{
	return fDocument.FindColumn(inColumn);
}

namespace {

// Stands in when no dialog is installed. Its empty answer looks like a cancelled dialog, so
// AskPath returns false.
class VNoQRPathDialog final : public IQRPathDialog {
public:
	std::string AskSavePath(const std::string&, const std::string&) override { return {}; }
};

} // namespace

QZ_DEFINE_SERVICE_SLOT(IQRPathDialog, VNoQRPathDialog, QRPathDialogSlot);

bool VQROutput::Settings::AskPath(const std::string& inDefaultName, const std::string& inFileKind)
{
	// The answer replaces fPath even when it is empty. The file kinds ask only while fPath is
	// empty, so no earlier path is lost there.
	fPath = QRPathDialogSlot().Get().AskSavePath(inDefaultName, inFileKind);
	return !fPath.empty();
}

// --- Text file

std::unique_ptr<VQROutput> VQROutput_TextFile::Settings::CreateOutput(VQRDocument& ioDocument)
{
	return std::make_unique<VQROutput_TextFile>(*this, ioDocument);
}

int32_t VQROutput_TextFile::Settings::ReadFromIFF(CIFF_File& ioFile)
{
	// The record delimiter comes first, then the field delimiter, in the order WriteToIFF writes
	// them. fUnicode and fPath are not part of this data and keep their values.
	uint8_t bytes[2] = {};
	const int32_t err = ioFile.ReadBytes(bytes, 2);
	fRecordDelimiter = bytes[0];
	fFieldDelimiter = bytes[1];
	return err;
}

int32_t VQROutput_TextFile::Settings::WriteToIFF(CIFF_File& ioFile) const
{
	const int32_t err = ioFile.WriteByte(fRecordDelimiter);
	// The second byte is tried only after the first succeeded, so the first error is the one
	// returned.
	return err == 0 ? ioFile.WriteByte(fFieldDelimiter) : err;
}

VQROutput_TextFile::VQROutput_TextFile(Settings& ioSettings, VQRDocument& ioDocument)
	: VQROutput(ioDocument)
	, fSettings(ioSettings)
{
	fSettings.fFieldDelimiter = uint8_t(ioDocument.fFieldDelimiter);
	fSettings.fRecordDelimiter = uint8_t(ioDocument.fRecordDelimiter);
}

VQROutput_TextFile::~VQROutput_TextFile()
{
	// Covers a run that ends without Close. Close sets the pointer to null, so the file is not
	// closed twice.
	if (fFile)
		std::fclose(fFile);
}

bool VQROutput_TextFile::Open()
{
	fRowsWritten = 0;
	// Taken again from the document, because its delimiters may have changed since the constructor
	// copied them.
	fSettings.fFieldDelimiter = uint8_t(fDocument.fFieldDelimiter);
	fSettings.fRecordDelimiter = uint8_t(fDocument.fRecordDelimiter);
	// Binary mode keeps the C library from translating line ends: in text mode on Windows the pair
	// 13, 10 from EndLine would come out as 13, 13, 10. After a failure fFile is null, and the
	// cell and line methods then write nothing.
	if (fSettings.fPath.empty() || !(fFile = std::fopen(fSettings.fPath.c_str(), "wb")))
		return false;
	if (fSettings.fUnicode)
		std::fwrite("\xEF\xBB\xBF", 1, 3, fFile);
	return true;
}

void VQROutput_TextFile::Close()
{
	if (fFile)
		std::fclose(fFile);
	fFile = nullptr;
}

// Needs an open file; both cell methods check that before they call it.
void VQROutput_TextFile::WriteText(const std::string& inUTF8)
{
	// The delimiter goes before a field rather than after it, so a line has none at its end.
	// BeginHeader and BeginRow reset the flag for the new line.
	if (fFirstCellWritten)
		std::fputc(fSettings.fFieldDelimiter, fFile);
	fFirstCellWritten = true;
	if (fSettings.fUnicode) {
		std::fwrite(inUTF8.data(), 1, inUTF8.size(), fFile);
		return;
	}
	for (size_t i = 0; i < inUTF8.size();) {
		const uint32_t code = NextCodePoint(inUTF8, i);
		// Code points below 256 have the same value in Latin-1, so é, stored as C3 A9, is written
		// as the single byte E9. Anything higher, such as the euro sign, becomes a question mark.
		std::fputc(code < 256 ? int(code) : '?', fFile);
	}
}

void VQROutput_TextFile::TitleCell(const VQRValue* inValue, VQRDocument_Column*, int32_t, bool, bool)
{
	// A missing value still writes an empty field, which keeps the titles above their columns.
	if (fFile)
		WriteText(inValue ? FormatQRValue(*inValue, {}) : std::string());
}

void VQROutput_TextFile::Cell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inSuppress)
{
	if (!fFile)
		return;
	// Suppression is ignored until one row has been finished, so the first row shows its values
	// even when they are marked as repeated. A field left blank is still written, to keep the
	// later columns in place.
	const bool write = !inValues.empty() && !(inSuppress && fRowsWritten > 0);
	WriteText(write ? FormatQRValue(inValues.front(), FormatForRow(inColumn, inRowKind)) : std::string());
}

void VQROutput_TextFile::EndLine()
{
	if (!fFile)
		return;
	std::fputc(fSettings.fRecordDelimiter, fFile);
	// A carriage return is completed to the pair 13, 10; any other record delimiter stands alone.
	if (fSettings.fRecordDelimiter == 13)
		std::fputc(10, fFile);
}

void VQROutput_TextFile::EndRow()
{
	// EndHeader calls EndLine directly, so the title line does not count in fRowsWritten and the
	// first data row still escapes suppression in Cell.
	EndLine();
	++fRowsWritten;
}

// --- HTML template

const char* const kQRDefaultHtmlTemplate = "<!DOCTYPE html>\n"
										   "<html>\n<head>\n<meta charset=\"<!--#QzQRCharSet-->\">\n<title>Report</title>\n</head>\n<body>\n"
										   "<p><!--#QzQRlHeader--><!--/#QzQRlHeader--> <!--#QzQRcHeader--><!--/#QzQRcHeader--> <!--#QzQRrHeader--><!--/#QzQRrHeader--></p>\n"
										   "<table border=\"1\" cellspacing=\"0\">\n"
										   "<!--#QzQRHeader--><tr><!--#QzQRCol--><th bgcolor=\"<!--#QzQRBgcolor-->\"><!--#QzQRFont--><!--#QzQRFace--><!--#QzQRData--><!--/#QzQRFace--><!--/#QzQRFont--></th><!--/#QzQRCol--></tr><!--/#QzQRHeader-->\n"
										   "<!--#QzQRRow--><tr><!--#QzQRCol--><td bgcolor=\"<!--#QzQRBgcolor-->\"><!--#QzQRFont--><!--#QzQRFace--><!--#QzQRData--><!--/#QzQRFace--><!--/#QzQRFont--></td><!--/#QzQRCol--></tr>\n<!--/#QzQRRow-->"
										   "</table>\n"
										   "<p><!--#QzQRlFooter--><!--/#QzQRlFooter--> <!--#QzQRcFooter--><!--/#QzQRcFooter--> <!--#QzQRrFooter--><!--/#QzQRrFooter--></p>\n"
										   "</body>\n</html>\n";

void VQROutput_HtmlFile::Settings::SetTemplate(const std::string& inTemplate)
{
	fTemplate = inTemplate;
	if (fTemplate.empty())
		LoadDefaultTemplate();
}

void VQROutput_HtmlFile::Settings::LoadDefaultTemplate()
{
	fTemplate = kQRDefaultHtmlTemplate;
}

std::string EscapeQRHtml(const std::string& inUTF8)
{
	std::string out;
	for (size_t i = 0; i < inUTF8.size();) {
		const uint32_t code = NextCodePoint(inUTF8, i);
		if (code == '<')
			out += "&lt;";
		else if (code == '>')
			out += "&gt;";
		else if (code == '&')
			out += "&amp;";
		else if (code == '"')
			out += "&quot;";
		else if (code == '\r')
			out += "<br>";
		else if (code < 32 || code >= 128) {
			// UTF-16 units: a character above the first plane is written as its two surrogates.
			if (code >= 0x10000) {
				const uint32_t value = code - 0x10000;
				out += "&#" + std::to_string(0xD800 + (value >> 10)) + ";&#" + std::to_string(0xDC00 + (value & 0x3FF)) + ";";
			} else
				out += "&#" + std::to_string(code) + ";";
		} else
			out += char(code);
	}
	return out;
}

// The name is passed with its leading number sign, as in "#QzQRRow". The two outputs are set only
// when a tag is found, and either may be null.
size_t FindQRTag(const std::string& inText, const std::string& inName, bool inClosing, size_t inFrom, int32_t* outNumber, size_t* outEnd)
{
	const std::string opening = std::string(inClosing ? "<!--/" : "<!--") + inName;
	// This finds a mere prefix. The checks below reject a longer name that begins the same way,
	// and the search goes on one character further.
	for (size_t at = inText.find(opening, inFrom); at != std::string::npos; at = inText.find(opening, at + 1)) {
		size_t p = at + opening.size();
		int32_t number = 0;
		if (p < inText.size() && inText[p] == ';') {
			++p;
			const size_t digits = p;
			// Nine digits at most keep the number within 32 bits. A tenth digit is left unread, so
			// the test for the comment's end fails and the tag is passed over.
			while (p < inText.size() && inText[p] >= '0' && inText[p] <= '9' && p - digits < 9)
				number = number * 10 + (inText[p++] - '0');
			// A semicolon must be followed by a digit, or this is not a tag.
			if (p == digits)
				continue;
		}
		if (inText.compare(p, 3, "-->") != 0)
			continue;
		if (outNumber)
			*outNumber = number;
		if (outEnd)
			*outEnd = p + 3;
		return at;
	}
	return std::string::npos;
}

namespace {

// The first block of the tag from inFrom: where it starts, where its content starts and ends,
// and where the closing tag ends.
struct QRBlock {
	// A start of npos means that no block was found; the other fields then carry no information.
	size_t fStart = std::string::npos, fContent = 0, fContentEnd = 0, fEnd = 0;
	int32_t fNumber = 0;
};

// Pairs an opening tag with the first closing tag of the same name after it, so blocks of one name
// cannot be nested. A number on the closing tag is ignored.
QRBlock FindQRBlock(const std::string& inText, const std::string& inName, size_t inFrom)
{
	QRBlock block;
	size_t contentStart = 0;
	int32_t number = 0;
	for (size_t at = FindQRTag(inText, inName, false, inFrom, &number, &contentStart); at != std::string::npos; at = FindQRTag(inText, inName, false, at + 1, &number, &contentStart)) {
		size_t end = 0;
		const size_t close = FindQRTag(inText, inName, true, contentStart, nullptr, &end);
		if (close == std::string::npos)
			continue;
		return { at, contentStart, close, end, number };
	}
	return block;
}

} // namespace

std::string QRBlockContent(const std::string& inText, const std::string& inName)
{
	const QRBlock block = FindQRBlock(inText, inName, 0);
	return block.fStart == std::string::npos ? std::string() : inText.substr(block.fContent, block.fContentEnd - block.fContent);
}

bool ReplaceQRBlock(std::string& ioText, const std::string& inName, const std::string& inBy)
{
	const QRBlock block = FindQRBlock(ioText, inName, 0);
	if (block.fStart == std::string::npos)
		return false;
	// The replacement goes in unchanged, so callers must pass finished HTML.
	ioText.replace(block.fStart, block.fEnd - block.fStart, inBy);
	return true;
}

// Replaces a single tag, not a block, and just the first match. The opening and closing forms take
// separate calls, as BuildCell does for the font and face tags.
bool ReplaceQRMarker(std::string& ioText, const std::string& inName, bool inClosing, const std::string& inBy)
{
	size_t end = 0;
	const size_t at = FindQRTag(ioText, inName, inClosing, 0, nullptr, &end);
	if (at == std::string::npos)
		return false;
	ioText.replace(at, end - at, LineFeedsAsBreaks(inBy));
	return true;
}

std::string QRHtmlColor(int32_t inColor)
{
	char text[8];
	// Only the low 24 bits count. 0x336699 has 0x99 in its red byte and gives "#996633", seven
	// characters that with the terminating zero exactly fill the buffer.
	const uint32_t color = uint32_t(inColor) & 0xFFFFFF;
	std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
	return text;
}

std::unique_ptr<VQROutput> VQROutput_HtmlFile::Settings::CreateOutput(VQRDocument& ioDocument)
{
	return std::make_unique<VQROutput_HtmlFile>(*this, ioDocument);
}

int32_t VQROutput_HtmlFile::Settings::ReadFromIFF(CIFF_File& ioFile)
{
	ulmo::VString text;
	const int32_t err = ioFile.ReadString(text);
	// A failed read leaves the present template in place.
	if (err == 0)
		fTemplate = text.ToUTF8();
	return err;
}

int32_t VQROutput_HtmlFile::Settings::WriteToIFF(CIFF_File& ioFile) const
{
	return ioFile.WriteString(ulmo::VString(fTemplate));
}

VQROutput_HtmlFile::VQROutput_HtmlFile(Settings& ioSettings, VQRDocument& ioDocument)
	: VQROutput(ioDocument)
	, fSettings(ioSettings)
{
}

bool VQROutput_HtmlFile::Open()
{
	fCurrentRow.clear();
	fHeaderRow.clear();
	fBody.clear();
	const std::string& page = fSettings.fTemplate;
	if (!page.empty()) {
		// Header and row both use "#QzQRCol" for their cells. Cutting out the enclosing block
		// first keeps the two cell templates apart.
		fRowTemplate = QRBlockContent(page, "#QzQRRow");
		fCellTemplate = QRBlockContent(fRowTemplate, "#QzQRCol");
		fHeaderTemplate = QRBlockContent(page, "#QzQRHeader");
		fHeaderCellTemplate = QRBlockContent(fHeaderTemplate, "#QzQRCol");
	}
	fRowsBegun = 0;
	// The strings are reset and the templates cut before this test, so cells can still be built
	// when there is no file to write.
	if (page.empty() || fSettings.fPath.empty())
		return false;
	fFile = std::fopen(fSettings.fPath.c_str(), "wb");
	return fFile != nullptr;
}

VQROutput_HtmlFile::~VQROutput_HtmlFile()
{
	if (fFile)
		std::fclose(fFile);
}

std::string VQROutput_HtmlFile::BuildCell(const std::string& inText, std::string inTemplate, const VQRFontInfo& inFont) const
{
	// A non-breaking space gives an empty cell some content, so that browsers draw it like the
	// others.
	const std::string text = inText.empty() ? "&nbsp;" : inText;
	// The text goes in before the other markers are searched. Both callers have escaped it, so it
	// cannot contain a tag of its own. A template without a data marker is returned as it is, its
	// other markers unfilled.
	if (!ReplaceQRMarker(inTemplate, "#QzQRData", false, text))
		return inTemplate;
	// BeginRow counts a row before its cells are built, so rows 1, 3 and 5 take the frame colour
	// if it is not negative, and rows 2 and 4 the back colour. Titles built before the first row
	// see a count of 0 and take the back colour.
	const int32_t background = (fRowsBegun & 1) && inFont.fFrameColor >= 0 ? inFont.fFrameColor : inFont.fBackColor;
	ReplaceQRMarker(inTemplate, "#QzQRBgcolor", false, QRHtmlColor(background));
	std::string open, close;
	for (const auto& [bit, tag] : { std::pair<uint8_t, const char*>(4, "U"), { 2, "I" }, { 1, "B" } })
		if (inFont.fStyle & bit) {
			open = "<" + std::string(tag) + ">" + open;
			close = "</" + std::string(tag) + ">" + close;
		}
	std::string font = "<span ";
	if (inFont.fAlignment != 0) {
		const char* name = inFont.fAlignment == 10 ? "left" : inFont.fAlignment == 11 ? "center" : inFont.fAlignment == 9 ? "right" : "";
		font += "style=\"text-align:" + std::string(name) + "\"";
	}
	font += "><font name=\"" + EscapeQRHtml(inFont.fName) + "\" color=\"" + QRHtmlColor(inFont.fTextColor) + "\">";
	ReplaceQRMarker(inTemplate, "#QzQRFont", false, font);
	ReplaceQRMarker(inTemplate, "#QzQRFont", true, "</font></span>");
	ReplaceQRMarker(inTemplate, "#QzQRFace", false, open);
	ReplaceQRMarker(inTemplate, "#QzQRFace", true, close);
	return inTemplate;
}

void VQROutput_HtmlFile::TitleCell(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t inRowKind, bool, bool)
{
	std::string text;
	VQRDocument_Column* fontColumn = nullptr;
	const bool cross = fDocument.GetReportKind() == kQRCrossTable;
	if (inValue) {
		fontColumn = inColumn;
		std::string format;
		// In a cross table, titles of the column at index 1 borrow the format and font of the
		// first column. Row kind -1 is read as 2 there, which makes FormatForRow ask for format
		// index 0.
		if (cross && inColumn && fDocument.FindColumn(inColumn) == 1) {
			fontColumn = fDocument.GetColumn(0);
			format = FormatForRow(fontColumn, inRowKind == -1 ? 2 : inRowKind);
		}
		text = EscapeQRHtml(FormatQRValue(*inValue, format));
		if (format.empty())
			text = "<p>" + text + "</p>";
	}
	const int32_t rowKind = inRowKind == -1 && cross ? 2 : inRowKind;
	VQRFontInfo font;
	// Outside cross tables, kind -1 selects the title font. Without a value fontColumn is null and
	// the font keeps its defaults.
	if (fontColumn && rowKind == -1)
		font = fontColumn->fTitleFont;
	else if (fontColumn)
		fDocument.GetCellFont(font, fDocument.FindColumn(fontColumn), rowKind);
	fCurrentRow += BuildCell(text, fHeaderCellTemplate, font);
}

void VQROutput_HtmlFile::EndHeader()
{
	fHeaderRow = fHeaderTemplate;
	// The collected title cells take the place of the header's cell block. A header template
	// without such a block shows no titles.
	ReplaceQRBlock(fHeaderRow, "#QzQRCol", fCurrentRow);
}

void VQROutput_HtmlFile::BeginRow(int32_t)
{
	// A row starts as a copy of its template, which Cell fills in place, whereas a header starts
	// empty and has its cells appended.
	fCurrentRow = fRowTemplate;
	++fRowsBegun;
	fRowHasContent = false;
}

// Joins all the values with line breaks, unlike the text and SYLK outputs, which take the first.
// The cell then goes into the block numbered for its column or, failing that, before the
// unnumbered block.
void VQROutput_HtmlFile::Cell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inSuppress)
{
	std::string text;
	if (!inSuppress) {
		const std::string format = FormatForRow(inColumn, inRowKind);
		for (const VQRValue& value : inValues) {
			if (!text.empty())
				text += "<br>";
			// Above row kind 1 the column's format is applied to numeric values only; others are
			// formatted without one.
			text += EscapeQRHtml(FormatQRValue(value, inRowKind > 1 && !value.IsNumeric() ? std::string() : format));
		}
		if (format.empty())
			text = "<p>" + text + "</p>";
		// One cell that is not suppressed is enough for EndRow to keep the row, even if its text
		// is empty.
		fRowHasContent = true;
	}
	const int32_t index = fDocument.FindColumn(inColumn);
	VQRFontInfo font;
	fDocument.GetCellFont(font, index, inRowKind);
	// Positions count from 1. In a cross table the first column has position 1 and all later ones
	// share 2: indexes 1, 2 and 5 each give 2.
	const int32_t position = fDocument.GetReportKind() == kQRCrossTable && index > 1 ? 2 : index + 1;
	size_t generic = std::string::npos;
	for (size_t from = 0;;) {
		const QRBlock block = FindQRBlock(fCurrentRow, "#QzQRCol", from);
		if (block.fStart == std::string::npos)
			break;
		const std::string content = fCurrentRow.substr(block.fContent, block.fContentEnd - block.fContent);
		if (block.fNumber == position) {
			// The numbered block is used up here, so a later cell with the same position needs
			// another block.
			fCurrentRow.replace(block.fStart, block.fEnd - block.fStart, BuildCell(text, content, font));
			return;
		}
		// An unnumbered block serves any column without a block of its own. If there are several,
		// the last one is used.
		if (block.fNumber == 0) {
			fCellTemplate = content;
			generic = block.fStart;
		}
		from = block.fEnd;
	}
	if (generic != std::string::npos)
		fCurrentRow.insert(generic, BuildCell(text, fCellTemplate, font));
}

void VQROutput_HtmlFile::EndRow()
{
	// A row with every cell suppressed is left out of the page, but BeginRow has already counted
	// it for the alternating colours.
	if (!fRowHasContent)
		return;
	// Removes the unnumbered block and any numbered ones that no column took. Each pass shortens
	// the row, so the loop ends.
	while (ReplaceQRBlock(fCurrentRow, "#QzQRCol", {})) {
	}
	fBody += fCurrentRow;
}

void VQROutput_HtmlFile::Close()
{
	// The page is built whether or not a file is open, and it stays in fPage for GetPage after the
	// file is closed.
	fPage = fSettings.fTemplate;
	ReplaceQRMarker(fPage, "#QzQRCharSet", false, "UTF-8");
	static const char* const kParts[3] = { "l", "c", "r" };
	for (int32_t part = 0; part < 3; ++part) {
		ReplaceQRBlock(fPage, std::string("#QzQR") + kParts[part] + "Header", LineFeedsAsBreaks(EscapeQRHtml(fDocument.HeaderFooter(true).fTexts[part])));
		ReplaceQRBlock(fPage, std::string("#QzQR") + kParts[part] + "Footer", LineFeedsAsBreaks(EscapeQRHtml(fDocument.HeaderFooter(false).fTexts[part])));
	}
	// The whole block, tags included, gives way to the finished titles; if EndHeader was not
	// called, the block simply disappears.
	ReplaceQRBlock(fPage, "#QzQRHeader", fHeaderRow);
	ReplaceQRBlock(fPage, "#QzQRRow", fBody);
	// The page is written in UTF-8, the character set it declares.
	if (fFile) {
		std::fwrite(fPage.data(), 1, fPage.size(), fFile);
		std::fclose(fFile);
		fFile = nullptr;
	}
}

// --- SYLK

std::unique_ptr<VQROutput> VQROutput_Plexon::Settings::CreateOutput(VQRDocument& ioDocument)
{
	return std::make_unique<VQROutput_Plexon>(*this, ioDocument);
}

VQROutput_Plexon::VQROutput_Plexon(Settings& ioSettings, VQRDocument& ioDocument)
	: VQROutput(ioDocument)
	, fSettings(ioSettings)
{
}

VQROutput_Plexon::~VQROutput_Plexon() = default;

bool VQROutput_Plexon::Open()
{
	fWriter = std::make_unique<SylkReport>(fDocument.CountBreakRows());
	fWriter->WriteHeader();
	// Column numbers count from 1 and hidden columns leave gaps, so a number still leads back to
	// its column's index.
	for (int32_t n = 1; n <= fDocument.CountColumns(); ++n)
		if (const VQRDocument_Column* column = fDocument.GetColumn(n - 1); !column->fHidden)
			fWriter->AddFormat(n, column->GetFormat(-1, false));
	for (int32_t n = 1; n <= fDocument.CountColumns(); ++n) {
		const VQRDocument_Column* column = fDocument.GetColumn(n - 1);
		if (column->fHidden)
			continue;
		// These font numbers must match those passed to FormatCell later: the third column has -3
		// for its title in TitleCell and 300 for its details in Cell.
		fWriter->AddFont(-n, column->fTitleFont.fName, column->fTitleFont.fSize, column->fTitleFont.fStyle);
		fWriter->AddFont(100 * n, column->fDetailFont.fName, column->fDetailFont.fSize, column->fDetailFont.fStyle);
		for (int32_t j = 1; j <= column->CountBreaks(); ++j) {
			const VQRFontInfo& font = column->GetBreak(j - 1)->fFont;
			fWriter->AddFont(j * n, font.fName, font.fSize, font.fStyle);
		}
	}
	fLastRecord = 1;
	return true;
}

char VQROutput_Plexon::AlignmentLetter(const VQRDocument_Column* inColumn, int32_t inRowCode) const
{
	// A cell without a column is aligned like the first column, or left if the document has no
	// columns.
	if (!inColumn)
		inColumn = fDocument.GetColumn(0);
	if (!inColumn)
		return 'L';
	// Codes from kQRFirstBreakCode up select a break by their distance from it. If there is no
	// such break, the detail font decides.
	const VQRDocument_Break* cell = inRowCode >= kQRFirstBreakCode ? inColumn->GetBreak(inRowCode - kQRFirstBreakCode) : nullptr;
	const VQRFontInfo& font = inRowCode == kQRTitleCode ? inColumn->fTitleFont : cell ? cell->fFont : inColumn->fDetailFont;
	const int16_t alignment = MapAlignment(font.fAlignment);
	return alignment == kQRAlignCenter ? 'C' : alignment == kQRAlignRight ? 'R' : 'L';
}

void VQROutput_Plexon::BeginHeader()
{
	fCellCount = 0;
	// The row follows the last one the writer holds. The cell count restarts at 0 and is raised
	// before use, so the first cell is in column 1.
	fRow = fWriter->GetLastY() + 1;
}

void VQROutput_Plexon::TitleCell(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t, bool, bool)
{
	++fCellCount;
	// A negative index is raised to 0, which keeps the font number at -1 or below, where the title
	// fonts are.
	const int32_t index = std::max(FindColumnIndex(inColumn), 0);
	fWriter->FormatCell(fCellCount, fRow, 0, -(index + 1), AlignmentLetter(inColumn, kQRTitleCode));
	fWriter->WriteCellText(fCellCount, fRow, inValue ? FormatQRValue(*inValue, {}) : std::string());
}

void VQROutput_Plexon::EndHeader()
{
	fWriter->CountTitleRow();
}

void VQROutput_Plexon::BeginRow(int32_t inRowKind)
{
	if (inRowKind < 2) {
		// The first row of kind below 2 after a break row clears ranges from that break's index
		// on; a last kind of 3 gives index 1.
		if (fLastRowCode > 1)
			fWriter->ClearRowRanges(int16_t(fLastRowCode - 2), fDocument.CountBreakRows());
	} else if (fDocument.GetCurrentRecord() != fLastRecord) {
		// Break rows that follow each other on the same record add one range between them. With
		// the last record 1 and the current one 5, the first adds 1 to 5 and the next adds
		// nothing.
		fWriter->AddRowRange(fLastRecord, fDocument.GetCurrentRecord());
		fLastRecord = fDocument.GetCurrentRecord();
	}
	fLastRowCode = inRowKind;
	fCellCount = 0;
	fRow = fWriter->GetLastY() + 1;
}

void VQROutput_Plexon::Cell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inSuppress)
{
	std::string text;
	// A suppressed or missing value still writes an empty cell, so the later cells keep their
	// columns.
	if (!inSuppress && !inValues.empty()) {
		// A value of several lines keeps its breaks as SYLK's escape, space and colon.
		for (const char c : FormatQRValue(inValues.front(), inColumn ? inColumn->GetFormat(-1, false) : std::string()))
			if (c == '\r')
				text += "\x1B :";
			else
				text += c;
	}
	++fCellCount;
	const int32_t index = FindColumnIndex(inColumn);
	fWriter->FormatCell(fCellCount, fRow, index + 1, (index + 1) * 100, AlignmentLetter(inColumn, inRowKind < 2 ? kQRDetailCode : inRowKind));
	fWriter->WriteCellText(fCellCount, fRow, text);
}

void VQROutput_Plexon::Close()
{
	// The writer is released at the end, so a second Close does nothing.
	if (!fWriter)
		return;
	fWriter->Finish();
	// The text is taken after Finish and before the writer is released. The string fResult points
	// to must still exist at this moment.
	if (fSettings.fResult)
		*fSettings.fResult = fWriter->GetText();
	fWriter.reset();
}
