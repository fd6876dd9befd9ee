#include "importexport/formats/SYLK_IE.h"

#include <cstdio>
#include <cstdlib>

using namespace ulmo;

namespace {

constexpr uWORD kVersionCode = 0x1703;

// The fields of a "C" or "F" line: each ";" and the letter after it, with the text up to the
// next ";" (a quoted K value runs to the line's last quote).
struct SYLKCell {
	sLONG fRow = 0;
	sLONG fColumn = 0;
	bool fHasValue = false;
	bool fQuoted = false;
	VString fValue;
};

SYLKCell ParseCell(const VString& inLine)
{
	SYLKCell cell;
	VIndex length = inLine.GetLength();
	for (VIndex at = inLine.FindUniChar(';'); at > 0 && at < length;) {
		UniChar letter = inLine.GetUniChar(at + 1);
		VIndex next = inLine.FindUniChar(';', at + 1);
		VIndex end = next > 0 ? next : length + 1;
		VString text = inLine.GetSubString(at + 2, std::max<VIndex>(0, end - at - 2));
		if (letter == 'Y')
			cell.fRow = std::atoi(text.ToUTF8().c_str());
		else if (letter == 'X')
			cell.fColumn = std::atoi(text.ToUTF8().c_str());
		else if (letter == 'K') {
			cell.fHasValue = true;
			if (at + 2 <= length && inLine.GetUniChar(at + 2) == '"') {
				VIndex last = inLine.FindUniChar('"', length, true);
				cell.fQuoted = true;
				cell.fValue = last > at + 2 ? inLine.GetSubString(at + 3, last - at - 3) : VString();
				break;
			}
			cell.fValue = text;
		}
		at = next;
	}
	return cell;
}

} // namespace

VString FormatVersionText()
{
	char text[32];
	std::snprintf(text, sizeof(text), "Qz %x.%x.%x", unsigned(kVersionCode >> 8), unsigned((kVersionCode >> 4) & 0xF), unsigned(kVersionCode & 0xF));
	return VString(text);
}

VString SYLK_IE::DecodeLineBreaks(const VString& inText)
{
	VString text;
	VIndex length = inText.GetLength();
	for (VIndex i = 1; i <= length; ++i) {
		UniChar c = inText.GetUniChar(i);
		if (c == 27 && i + 2 <= length && inText.GetUniChar(i + 1) == ' ' && (inText.GetUniChar(i + 2) == ':' || inText.GetUniChar(i + 2) == '=')) {
			text.AppendUniChar('\r');
			i += 2;
		} else {
			text.AppendUniChar(c);
		}
	}
	return text;
}

sLONG SYLK_IE::OpenInput()
{
	if (!OpenInputStream())
		return -1;
	if (fFileSize < 5)
		return -1;
	char tail[5];
	(void)SetStreamPos(fFileSize - 5);
	bool ends = ReadRaw(tail, 5) == 5 &&
		(std::string(tail + 2, 3) == "\rE\r" || std::string(tail + 2, 3) == "\nE\n" || std::string(tail, 5) == "\r\nE\r\n");
	(void)SetStreamPos(0);
	VString line;
	if (!ends || !ReadLine(line) || !line.BeginsWith(VString("ID;"), true)) {
		(void)SetStreamPos(0);
		return -1;
	}
	fDataStart = GetStreamPos();
	return kIEOK;
}

sLONG SYLK_IE::Analyze()
{
	(void)IE::Analyze();
	fSettings->FreeImportItems();
	(void)SetStreamPos(fDataStart);
	VString line;
	sLONG answer = kIEOK;
	while (ReadLine(line)) {
		UniChar first = line.GetLength() > 0 ? line.GetUniChar(1) : 0;
		if (first == 'E') {
			answer = kIEEndOfData;
			break;
		}
		if (first != 'C' && first != 'F')
			continue;
		SYLKCell cell = ParseCell(line);
		if (cell.fRow != 0 && cell.fRow != 1)
			break;
		if (cell.fHasValue) {
			sWORD kind = cell.fQuoted ? kIEKindAlpha : (cell.fValue == VString("TRUE") || cell.fValue == VString("FALSE")) ? kIEKindBoolean : kIEKindReal;
			fSettings->AddImportItem(kind, VString(), 0);
		}
	}
	sLONG8 scanned = GetStreamPos() - fDataStart;
	if (fRecordCount <= 0 && scanned > 0)
		fRecordCount = -sLONG(std::max<sLONG8>(1, (fFileSize - fDataStart) / scanned));
	ClearInputError();
	(void)SetStreamPos(fDataStart);
	return answer;
}

sLONG SYLK_IE::WalkRecord(bool inKeep)
{
	IE_FieldList& items = fSettings->GetImportItems();
	size_t column = 0; // 0-based index of the current column
	size_t row = size_t(fCurrentRecord - fBlockStart);
	bool any = false;
	VString line;
	while (true) {
		sLONG8 start = GetStreamPos();
		if (!ReadLine(line)) {
			if (!any)
				return kIEEndOfData;
			break;
		}
		UniChar first = line.GetLength() > 0 ? line.GetUniChar(1) : 0;
		if (first == 'E') {
			if (any)
				++fCurrentRecord;
			fRecordCount = fCurrentRecord;
			return kIEEndOfData;
		}
		if (first != 'C' && first != 'F')
			continue;
		SYLKCell cell = ParseCell(line);
		// Another row begins the next record. A row number that jumps ahead or back begins
		// this one: rows missing from the file make no empty records.
		if (cell.fRow != 0 && cell.fRow != fCurrentRecord + 1 && any) {
			(void)SetStreamPos(start);
			break;
		}
		any = true;
		if (cell.fColumn > 0)
			column = std::max(column, size_t(cell.fColumn - 1));
		if (!cell.fHasValue)
			continue;
		if (inKeep && column < items.size()) {
			VString text = cell.fQuoted ? DecodeLineBreaks(cell.fValue) : cell.fValue;
			items[column]->SetFromText(row, text, fIdle);
		}
		++column;
	}
	++fCurrentRecord;
	UpdateEstimate();
	return kIEOK;
}

sLONG SYLK_IE::ReadRecord()
{
	return WalkRecord(true);
}

sLONG SYLK_IE::SkipRecord()
{
	return WalkRecord(false);
}

bool SYLK_IE::WriteHeader()
{
	return WriteBytes("ID;P", 4) && WriteText(FormatVersionText()) && WriteEndOfLine();
}

bool SYLK_IE::WriteQuotedText(const VString& inText)
{
	VString text("\"");
	const char* code = GetPlatform() == 2 ? "\x1B :" : "\x1B =";
	// A line feed would end the cell's line and lose the rest of the value: a CR LF pair or a
	// lone LF is written as a CR is, and reads back as the line end CR.
	const VIndex length = inText.GetLength();
	for (VIndex i = 1; i <= length; ++i) {
		UniChar c = inText.GetUniChar(i);
		if (c == '\r' || c == '\n') {
			text += VString(code);
			if (c == '\r' && i < length && inText.GetUniChar(i + 1) == '\n')
				++i;
		} else
			text.AppendUniChar(c);
	}
	text.AppendUniChar('"');
	return WriteText(text);
}

bool SYLK_IE::WriteRecord(sLONG inRow)
{
	IE_FieldList& items = fSettings->GetExportItems();
	char number[64];
	for (size_t c = 0; c < items.size(); ++c) {
		if (c == 0)
			std::snprintf(number, sizeof(number), "C;Y%ld;X1", long(fBlockStart + inRow + 1));
		else
			std::snprintf(number, sizeof(number), "C;X%zu", c + 1);
		(void)WriteText(VString(number));
		if (!WriteCellValue(*items[c], size_t(inRow)))
			return false;
	}
	return true;
}

bool SYLK_IE::WriteCellValue(const IE_Field& inItem, size_t inRow)
{
	(void)WriteBytes(";K", 2);
	char number[64];
	const sWORD kind = inItem.GetKind();
	if (inItem.IsTextKind() || inItem.HasDisplayFormat() || kind == kIEKindDate || kind == kIEKindTime) {
		VString text;
		inItem.GetText(inRow, text, false);
		(void)WriteQuotedText(text);
	} else if (kind == kIEKindReal || kind == kIEKindLong64 || kind == kIEKindFloat) {
		std::snprintf(number, sizeof(number), "%.18G", inItem.GetElementAsReal(inRow));
		(void)WriteText(VString(number));
	} else if (kind == kIEKindBoolean) {
		const bool value = inItem.GetElementAsBoolean(inRow);
		(void)WriteBytes(value ? "TRUE" : "FALSE", value ? 4 : 5);
	} else if (kind == kIEKindInteger || kind == kIEKindLong) {
		std::snprintf(number, sizeof(number), "%ld", long(inItem.GetElementAsLong(inRow)));
		(void)WriteText(VString(number));
	}
	return WriteEndOfLine();
}

bool SYLK_IE::WriteFooter()
{
	return WriteBytes("E", 1) && WriteEndOfLine();
}
