/*
 * Writes and reads dBASE tables, whose records are fixed-width rows without separators. The
 * columns and the record length are the shared state: WriteHeader derives them from the export
 * items, OpenInput from the file's descriptors, and the record methods cut or fill rows by them.
 * So the header must be written before the first record, and a file opened before Analyze turns
 * its columns into import items and moves to the first record.
 */
#include "importexport/formats/DBF_IE.h"

#include "platform/base/VTime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace ulmo;

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr size_t kMaxTextWidth = 128;

// Least significant byte first, the order of the numbers in the header: 0x0102 in 2 bytes gives 02
// 01.
void PutLittle(std::string& ioBytes, uLONG inValue, int inSize)
{
	for (int i = 0; i < inSize; ++i)
		ioBytes.push_back(char((inValue >> (8 * i)) & 0xFF));
}

uLONG GetLittle(const uBYTE* inBytes, int inSize)
{
	uLONG value = 0;
	for (int i = inSize - 1; i >= 0; --i)
		value = (value << 8) | inBytes[i];
	return value;
}

// Characters other than digits are passed over, so " 7" gives 7 and a blank field 0. The callers
// pass at most four characters, which cannot overflow.
sLONG DigitsValue(const char* inBytes, size_t inCount)
{
	sLONG value = 0;
	for (size_t i = 0; i < inCount; ++i) {
		if (inBytes[i] >= '0' && inBytes[i] <= '9')
			value = value * 10 + (inBytes[i] - '0');
	}
	return value;
}

} // namespace

// The width given to snprintf is a minimum, so a longer result has to be caught: in width 4, 42
// gives "  42" while 12345 gives "   0".
std::string DBF_IE::FormatInteger(sLONG8 inValue, size_t inWidth)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%*lld", int(inWidth), (long long)inValue);
	if (std::strlen(text) > inWidth)
		std::snprintf(text, sizeof(text), "%*d", int(inWidth), 0);
	return std::string(text).substr(0, inWidth);
}

std::string DBF_IE::FormatReal(Real inValue, size_t inWidth)
{
	// Infinity and NaN would print as letters and pass the width test below.
	if (!std::isfinite(inValue))
		return FormatInteger(0, inWidth);
	char text[400];
	// Goes from the most decimals down and takes the first text that fits: 1234.5 in width 10 ends
	// at 5 decimals, "1234.50000". The length compared is that of the full number, even if it had
	// outgrown the buffer.
	for (int decimals = 18; decimals >= 0; --decimals) {
		int length = std::snprintf(text, sizeof(text), "%*.*f", int(inWidth), decimals, inValue);
		if (length > 0 && size_t(length) <= inWidth)
			return text;
	}
	return FormatInteger(0, inWidth);
}

DBF_IE::Column DBF_IE::DescribeColumn(const IE_Field& inItem) const
{
	Column column;
	column.fName = inItem.GetTitle();
	switch (inItem.GetKind()) {
		case kIEKindReal:
		case kIEKindFloat: column.fType = 'F', column.fWidth = 16, column.fDecimals = 2; break;
		case kIEKindLong64: column.fType = 'F', column.fWidth = 10, column.fDecimals = 2; break;
		case kIEKindInteger:
		case kIEKindLong: column.fType = 'N', column.fWidth = 10; break;
		case kIEKindDate: column.fType = 'D', column.fWidth = 8; break;
		case kIEKindBoolean: column.fType = 'L', column.fWidth = 1; break;
		case kIEKindAlpha:
		// Text is capped at 128, so the width fits its byte: 30 stays 30, while 200 and an unset
		// width both become 128.
		case 24: column.fWidth = uBYTE(inItem.GetWidth() > 0 ? std::min<size_t>(size_t(inItem.GetWidth()), kMaxTextWidth) : kMaxTextWidth); break;
		case kIEKindText: column.fWidth = kMaxTextWidth; break;
		case kIEKindTime: column.fWidth = 8; break;
		// Other kinds keep a descriptor in the header but take no bytes in the records;
		// WriteRecord skips them by this width.
		default: column.fWidth = 0; break;
	}
	return column;
}

bool DBF_IE::WriteHeader()
{
	fColumns.clear();
	IE_FieldList& items = fSettings->GetExportItems();
	// Starts at 1 for the deletion byte that opens a record.
	uLONG length = 1;
	for (auto& item : items) {
		fColumns.push_back(DescribeColumn(*item));
		length += fColumns.back().fWidth;
		// Numbers are written plain, dates by their digits.
		if (item->GetKind() == kIEKindDate)
			item->SetFormat(VString(), 7);
		else if (!item->IsTextKind() && item->GetKind() != kIEKindBoolean && item->GetKind() != kIEKindTime)
			item->SetFormat(VString(), 0);
	}
	fRecordLength = uWORD(std::min<uLONG>(length, 0xFFFF));
	std::time_t now = std::time(nullptr);
	std::tm local {};
	localtime_r(&now, &local);
	std::string bytes;
	bytes.push_back(char(3));
	// tm_year counts from 1900, so 2024 is written as 124; tm_mon counts from 0, hence the 1 added
	// to it.
	bytes.push_back(char(local.tm_year % 256));
	bytes.push_back(char(local.tm_mon + 1));
	bytes.push_back(char(local.tm_mday));
	PutLittle(bytes, uLONG(std::abs(fRecordCount)), 4);
	// The header's full length, with the 0x0D that closes it: 3 columns give 3 * 32 + 32 + 1 =
	// 129.
	PutLittle(bytes, uLONG(kDescriptorSize * items.size() + kHeaderSize + 1), 2);
	PutLittle(bytes, fRecordLength, 2);
	// The fields above take 12 bytes; these 20 fill the header up to 32.
	bytes.append(20, '\0');
	if (!WriteBytes(bytes.data(), bytes.size()))
		return false;
	for (const Column& column : fColumns) {
		if (!WriteFixedText(column.fName, 11, '\0'))
			return false;
		// These 21 bytes follow the 11 of the name, so indexes 0, 5 and 6 are offsets 11, 16 and
		// 17 of the descriptor, where OpenInput looks for them.
		std::string descriptor(21, '\0');
		descriptor[0] = column.fType;
		descriptor[5] = char(column.fWidth);
		descriptor[6] = char(column.fDecimals);
		if (!WriteBytes(descriptor.data(), descriptor.size()))
			return false;
	}
	return WriteBytes("\x0D", 1);
}

bool DBF_IE::WriteRecord(sLONG inRow)
{
	// The space is the deletion byte of a live record; ReadRecord passes over records with another
	// value there.
	std::string bytes(" ");
	IE_FieldList& items = fSettings->GetExportItems();
	size_t row = size_t(inRow);
	VString text;
	for (size_t c = 0; c < items.size() && c < fColumns.size(); ++c) {
		const IE_Field& item = *items[c];
		size_t width = fColumns[c].fWidth;
		switch (item.GetKind()) {
			case kIEKindReal:
			case kIEKindFloat:
			case kIEKindLong64: bytes += FormatReal(item.GetElementAsReal(row), width); break;
			case kIEKindInteger:
			case kIEKindLong: bytes += FormatInteger(item.GetElementAsLong(row), width); break;
			case kIEKindDate: {
				// A row without a date gets eight zeros, which keeps the column at its width.
				char digits[32] = "00000000";
				if (const VTime* date = item.GetElementAsDate(row))
					std::snprintf(digits, sizeof(digits), "%04d%02d%02d", date->GetYear(), date->GetMonth(), date->GetDay());
				bytes.append(digits, 8);
				break;
			}
			case kIEKindBoolean: bytes.push_back(item.GetElementAsBoolean(row) ? 'T' : 'F'); break;
			default: {
				if (width == 0)
					break;
				// Texts and times as the text formats write them (a time as "HH:MM:SS").
				item.GetText(row, text, false);
				std::string converted;
				(void)ConvertText(text, converted);
				// Pads or cuts to the column's width; one byte more or less would shift the
				// columns after it.
				converted.resize(width, ' ');
				bytes += converted;
				break;
			}
		}
	}
	return WriteBytes(bytes.data(), bytes.size());
}

bool DBF_IE::WriteFooter()
{
	return WriteBytes("\x1A", 1);
}

sLONG DBF_IE::OpenInput()
{
	if (!OpenInputStream())
		return -1;
	(void)SetStreamPos(0);
	uBYTE header[kHeaderSize];
	if (ReadRaw(header, kHeaderSize) != kHeaderSize) {
		(void)SetStreamPos(0);
		return -1;
	}
	auto version = sBYTE(header[0]);
	// The bytes are compared as signed, so a version byte with its top bit set, such as 0x83,
	// becomes -125 and is refused. A refused file is left at position 0.
	if (version < 3 || sBYTE(header[2]) >= 13 || sBYTE(header[3]) >= 32) {
		(void)SetStreamPos(0);
		return -1;
	}
	uLONG count = GetLittle(header + 4, 4);
	uLONG headerLength = GetLittle(header + 8, 2);
	fRecordLength = uWORD(GetLittle(header + 10, 2));
	fColumns.clear();
	uLONG widths = 1;
	while (true) {
		// One byte is read to see whether the list ends here; if not, the position goes back by
		// one so that the descriptor is read whole.
		int first = ReadByte();
		if (first == EOF) {
			fColumns.clear();
			(void)SetStreamPos(0);
			return kIEEndOfData;
		}
		if (first == 0x0D)
			break;
		// The name's 11 bytes, then the rest of the descriptor.
		Column column;
		uBYTE descriptor[kDescriptorSize];
		// The rest is read at index 11, so the indexes used below are the descriptor's own
		// offsets. The first 11 entries stay unset and are not used.
		if (SetStreamPos(GetStreamPos() - 1) || !ReadBytesAsTrimmedText(11, column.fName) || ReadRaw(descriptor + 11, kDescriptorSize - 11) != kDescriptorSize - 11 || fColumns.size() >= 32767) {
			fColumns.clear();
			(void)SetStreamPos(0);
			return kIEEndOfData;
		}
		// What follows a NUL inside the name is left over from an older name.
		if (const VIndex end = column.fName.FindUniChar(0); end > 0) {
			// The position found counts from 1: a NUL at 5 after "CITY" truncates the name to 4
			// characters.
			column.fName.Truncate(end - 1);
			while (column.fName.GetLength() > 0 && column.fName.GetUniChar(column.fName.GetLength()) == ' ')
				column.fName.Truncate(column.fName.GetLength() - 1);
		}
		column.fType = char(descriptor[11]);
		// Dates and booleans have a fixed width, whatever the descriptor says.
		column.fWidth = column.fType == 'D' ? 8 : column.fType == 'L' ? 1 : descriptor[16];
		column.fDecimals = descriptor[17];
		widths += column.fWidth;
		fColumns.push_back(column);
	}
	// The records the file holds bound the count its header announces.
	sLONG8 start = std::max<sLONG8>(sLONG8(headerLength), GetStreamPos());
	// A record length shorter than its columns is raised to their sum: 40 announced for widths
	// that add up to 51 becomes 51.
	if (fRecordLength < widths)
		fRecordLength = uWORD(std::min<uLONG>(widths, 0xFFFF));
	// A 640-byte file whose data starts at 129 with 51-byte records holds 511 / 51 = 10 of them,
	// so an announced count of 5000 becomes 10.
	sLONG8 present = fFileSize > start ? (fFileSize - start) / std::max<sLONG8>(1, fRecordLength) : 0;
	fRecordCount = sLONG(std::min<sLONG8>({ sLONG8(count), present, sLONG8(0x7FFFFFFF) }));
	fDataStart = start;
	return kIEOK;
}

sLONG DBF_IE::Analyze()
{
	(void)IE::Analyze();
	fSettings->FreeImportItems();
	for (const Column& column : fColumns) {
		// Types not named below are read as text, and an 'N' column is a whole number unless it
		// declares decimals.
		sWORD kind = kIEKindAlpha;
		switch (column.fType) {
			case 'D': kind = kIEKindDate; break;
			case 'F': kind = kIEKindReal; break;
			case 'L': kind = kIEKindBoolean; break;
			case 'N': kind = column.fDecimals > 0 ? kIEKindReal : kIEKindLong; break;
			default: break;
		}
		fSettings->AddImportItem(kind, column.fName, sWORD(column.fWidth));
	}
	(void)SetStreamPos(fDataStart);
	return kIEOK;
}

sLONG DBF_IE::ReadRecord()
{
	IE_FieldList& items = fSettings->GetImportItems();
	size_t row = size_t(fCurrentRecord - fBlockStart);
	while (fCurrentRecord < fRecordCount) {
		int deletion = ReadByte();
		if (deletion == EOF) {
			fRecordCount = fCurrentRecord;
			return kIEEndOfData;
		}
		// The rest of the record is read in one piece, so the stream ends at the next record even
		// when the columns fill less than the record length.
		std::string bytes(size_t(fRecordLength > 0 ? fRecordLength - 1 : 0), '\0');
		if (ReadRaw(bytes.data(), bytes.size()) != bytes.size()) {
			fRecordCount = fCurrentRecord;
			return kIEEndOfData;
		}
		if (deletion != ' ') {
			// A deleted record is passed over; the count bounds the reading.
			--fRecordCount;
			// The current record does not advance, so the next live one takes this row and rows
			// stay without gaps. Ten records of which two are deleted end with a count of 8.
			continue;
		}
		size_t at = 0;
		for (size_t c = 0; c < fColumns.size(); ++c) {
			const Column& column = fColumns[c];
			const char* value = bytes.data() + at;
			// Clipped to the bytes left, because the record length is capped at 0xFFFF and the
			// widths may add up to more.
			size_t width = std::min<size_t>(column.fWidth, bytes.size() - at);
			at += width;
			// Columns beyond the import items are dropped after the offset has moved past them, so
			// the offset stays right.
			if (c >= items.size())
				continue;
			IE_Field& item = *items[c];
			// Dates are stored as YYYYMMDD and passed on as day, month, year: "20240315" gives 15,
			// 3, 2024.
			if (column.fType == 'D' && width == 8)
				item.StoreDate(row, DigitsValue(value + 6, 2), DigitsValue(value + 4, 2), DigitsValue(value, 4));
			else if (column.fType == 'L' && width == 1)
				item.StoreBoolean(row, *value == 'T' || *value == 'Y' || *value == 't' || *value == 'y');
			else {
				std::string text(value, width);
				while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
					text.pop_back();
				// Leading spaces belong to the value in a 'C' column and are alignment elsewhere:
				// "      42" in an 'N' column becomes "42".
				text.erase(0, column.fType == 'C' ? 0 : text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
				SetColumnFromBytes(item, row, text);
			}
		}
		++fCurrentRecord;
		return kIEOK;
	}
	return kIEEndOfData;
}

sLONG DBF_IE::SkipRecord()
{
	// The record length includes the deletion byte, so one move reaches the next record without
	// reading data. SetStreamPos returns true on failure.
	if (fCurrentRecord >= fRecordCount || SetStreamPos(GetStreamPos() + fRecordLength))
		return kIEEndOfData;
	++fCurrentRecord;
	return kIEOK;
}
