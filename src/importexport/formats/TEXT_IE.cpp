/*
 * Splits and joins delimited text with the delimiters held as bytes in the file's own character
 * set, so that a line is cut before its values are decoded. On import OpenInput finds the line end
 * and the byte-order mark, Analyze takes the titles and guesses a kind per column from the first
 * data line, and ReadRecord fills one row of the current block a call. On export WriteHeader must
 * come first, as it encodes the delimiters that WriteRecord writes. The analysis, the reads and
 * the skips share ReadLineValues, and fDataStart holds where the data begins.
 */
#include "importexport/formats/TEXT_IE.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "runtime/formats/DateTimeText.h"

#include <cstring>

using namespace ulmo;

CharSet TEXT_IE::GetCharSet()
{
	if (fSettings->IsImport() && fMarkCharSet != VTC_UNKNOWN) {
		// Converters made for another set would go on decoding with it, so they are dropped before
		// fCharSet changes.
		if (fCharSet != fMarkCharSet)
			ReleaseConverters();
		fCharSet = fMarkCharSet;
		return fCharSet;
	}
	return IE::GetCharSet();
}

void TEXT_IE::ReleaseConverters()
{
	IE::ReleaseConverters();
}

void TEXT_IE::DetectLineEnd()
{
	sLONG8 at = GetStreamPos();
	std::string bytes(65536, '\0');
	bytes.resize(ReadRaw(bytes.data(), bytes.size()));
	ClearInputError();
	(void)SetStreamPos(at);
	// The line end the sample ends most lines with: a line break inside a value (a LF in a
	// CR LF file, as the export writes it) does not decide. A tie goes to CR LF, else to the
	// first found; none is CR LF, and so is a lone CR that is the file's last byte.
	size_t pairs = 0;
	size_t crs = 0;
	size_t lfs = 0;
	sLONG first = 0;
	// A CR LF counts once, as a pair, by stepping over its LF. Two CR LF line ends and one lone LF
	// inside a value give pairs 2 and lfs 1, and the platform stays 2.
	for (size_t i = 0; i < bytes.size(); ++i) {
		sLONG kind = 0;
		if (bytes[i] == '\n')
			kind = 3, ++lfs;
		else if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
			kind = 2, ++pairs, ++i;
		else if (bytes[i] == '\r')
			kind = 1, ++crs;
		if (first == 0)
			first = kind;
	}
	const bool lastCR = crs == 1 && pairs == 0 && lfs == 0 && bytes.back() == '\r';
	fDefaultPlatform = 2;
	if (lfs > pairs && (lfs > crs || (lfs == crs && first == 3)))
		fDefaultPlatform = 3;
	else if (crs > pairs && !lastCR && (crs > lfs || (crs == lfs && first == 1)))
		fDefaultPlatform = 1;
	(void)GetRecordDelimiterOfPlatform(fDefaultPlatform, fDefaultRecordDelimiter);
}

sLONG TEXT_IE::OpenInput()
{
	fMarkCharSet = VTC_UNKNOWN;
	fDataStart = 0;
	if (!fInput && !OpenInputStream())
		return -1;
	(void)SetStreamPos(0);
	if (fSettings->fPlatform == 0)
		DetectLineEnd();
	uBYTE mark[5] = {};
	size_t read = ReadRaw(mark, sizeof(mark));
	ClearInputError();
	VSize length = 0;
	CharSet set = VTC_UNKNOWN;
	if (VTextConverters::ParseBOM(mark, read, length, set)) {
		fMarkCharSet = set;
		fDataStart = sLONG8(length);
		// Forgetting the set makes the next GetCharSet see a change and drop any converters made
		// before the mark was known.
		fCharSet = VTC_UNKNOWN;
	}
	(void)SetStreamPos(fDataStart);
	return kIEOK;
}

bool TEXT_IE::KeepsBracesTogether()
{
	// In UTF-8 braced values are whole, in the analysis and the import alike, so that both
	// split a line into the same values.
	return GetCharSet() == VTC_UTF_8;
}

// Reads fields until one ends at something other than a field delimiter (stop 0). A stop of 2 on a
// successful read means that the value reached kIEMaxLineBytes: the whole line is given up and
// outValues emptied.
bool TEXT_IE::ReadLineValues(std::vector<std::string>& outValues, bool* outTooLong, bool inBraces)
{
	// The values' storage is kept from line to line.
	size_t count = 0;
	*outTooLong = false;
	while (true) {
		if (outValues.size() <= count)
			outValues.emplace_back();
		sLONG stop = 2;
		bool read = ReadDelimitedField(outValues[count], stop, kIEMaxLineBytes, fEncodedField, fEncodedRecord, inBraces);
		if (read && stop == 2) {
			*outTooLong = true;
			outValues.clear();
			return false;
		}
		// Only an end met before any byte of the line ends the input. A last line without a record
		// delimiter still gives its values: with ";" between fields, "a;b" at the file's end gives
		// two.
		if (!read && count == 0 && outValues[count].empty()) {
			outValues.clear();
			return false;
		}
		++count;
		if (!read || stop != 0)
			break;
	}
	// Leftovers of a longer line before this one go: after a line of five values, a line of three
	// keeps three.
	outValues.resize(count);
	// A CR record delimiter swallows the LF of a CR LF line end.
	if (GetRecordDelimiter() == "\r")
		SkipLineFeed();
	return true;
}

// The first test that fits decides; a text that is empty or fits none is alpha.
sWORD TEXT_IE::GuessValueKind(const VString& inText, char inPadding)
{
	std::string text = inText.ToUTF8();
	if (text.empty())
		return kIEKindAlpha;
	// A text that does not parse is no error of the analysis.
	StErrorContextInstaller silent(false);
	if (const size_t first = text.find_first_not_of(" \t\r\n"); first != std::string::npos && text[first] == '{') {
		VJSONValue value;
		if (VJSONImporter::ParseUTF8(text, value) == VE_OK && value.IsObject())
			return kIEKindObject;
	}
	if (text.back() >= '0' && text.back() <= '9' && text.find_first_not_of(std::string("0123456789-,. ") + inPadding) == std::string::npos) {
		// The last character that is no digit tells numbers from dates: "1,234.50" has "." there
		// and is real, while "2024-01-15" has "-" and goes on to the later tests.
		size_t digits = text.find_last_not_of("0123456789");
		if (digits == std::string::npos || text[digits] == '.' || text[digits] == ',')
			return kIEKindReal;
	}
	VString lower(inText);
	if (lower.BeginsWith(VString("true"), false) || lower.BeginsWith(VString("false"), false))
		return kIEKindBoolean;
	// A time only in a form the time display formats write it back.
	if (sLONG seconds = 0; ParseTimeText(inText, seconds)) {
		// The time is written back in the formats 0 to 5 until one gives the same text. The
		// seconds are widened to sLONG8 before they become milliseconds, so that the product does
		// not overflow.
		for (sLONG format = 0; format <= 5; ++format) {
			VString written;
			FormatDurationText(sLONG8(seconds) * 1000, format, written);
			if (written.EqualToString(inText, false))
				return kIEKindTime;
		}
	}
	DateFields date;
	ParseDateText(inText, date);
	if (date.fDay != 0 && date.fMonth != 0 && date.fYear != 0 && IsValidDate(date))
		return kIEKindDate;
	return kIEKindAlpha;
}

// Analyze and WriteHeader call this before they split or write a line; ReadRecord calls it itself
// when both encoded delimiters are still empty.
void TEXT_IE::EncodeDelimiters()
{
	PrepareDelimiters();
	fEncodedField = EncodeDelimiter(fFieldDelimiter);
	fEncodedRecord = EncodeDelimiter(fRecordDelimiter);
}

sLONG TEXT_IE::Analyze()
{
	(void)IE::Analyze();
	EncodeDelimiters();
	fSettings->FreeImportItems();
	(void)SetStreamPos(fDataStart);
	std::vector<std::string> values;
	bool tooLong = false;
	sLONG skip = std::max<sLONG>(0, fSettings->fFirstImportedLine - 1);
	if (fSettings->fWithColumnTitles)
		skip = std::max<sLONG>(0, skip - 1);
	for (sLONG i = 0; i < skip && ReadLineValues(values, &tooLong); ++i) {
	}
	std::vector<VString> titles;
	if (fSettings->fWithColumnTitles && ReadLineValues(values, &tooLong)) {
		for (const std::string& value : values) {
			if (titles.size() >= 32767)
				break;
			titles.push_back(Decode(value));
		}
	}
	// A skipped line or a title line past the limit ends the analysis before any column is added.
	if (tooLong) {
		ReportIEError(fContext, 15, VE_OK, VString(fSettings->GetFilePath().c_str()));
		return kIEOK;
	}
	// From here fDataStart is the first line of data, behind the skipped lines and the titles.
	fDataStart = GetStreamPos();
	sLONG8 firstLine = 0;
	if (ReadLineValues(values, &tooLong, KeepsBracesTogether())) {
		firstLine = GetStreamPos() - fDataStart;
		// Columns stop at 32767, as the titles do. Without a title the position names the column,
		// Field_3 for the third, unless its value is empty: then the name is empty too.
		for (size_t i = 0; i < values.size() && i < 32767; ++i) {
			VString text = Decode(values[i]);
			VString name = i < titles.size() ? titles[i] : text.IsEmpty() ? VString() : VString(("Field_" + std::to_string(i + 1)).c_str());
			fSettings->AddImportItem(GuessValueKind(text, char(fSettings->fPaddingNumeric)), name, 0);
		}
		// Titles past the first line's values still get a column, alpha as there is no value to
		// judge by.
		for (size_t i = values.size(); i < titles.size(); ++i)
			fSettings->AddImportItem(kIEKindAlpha, titles[i], 0);
	}
	if (tooLong)
		ReportIEError(fContext, 15, VE_OK, VString(fSettings->GetFilePath().c_str()));
	// An estimate, kept negative: in a file of 10,000 bytes with data from byte 100 and a first
	// line of 50 bytes, 9,900 / 50 gives -198. ReadRecord puts the count of records read in its
	// place at the end of the input.
	fRecordCount = firstLine > 0 ? -sLONG(std::max<sLONG8>(1, (fFileSize - fDataStart) / firstLine)) : 0;
	ClearInputError();
	(void)SetStreamPos(fDataStart);
	return kIEOK;
}

// Splits the line just as ReadRecord does, braces included, so that a delimiter inside a braced
// value does not shift the record numbers.
sLONG TEXT_IE::SkipRecord()
{
	std::vector<std::string>& values = fLineValues;
	bool tooLong = false;
	if (!ReadLineValues(values, &tooLong, KeepsBracesTogether())) {
		if (tooLong)
			ReportIEError(fContext, 15, VE_OK, VString(fSettings->GetFilePath().c_str()));
		return kIEEndOfData;
	}
	++fCurrentRecord;
	UpdateEstimate();
	return kIEOK;
}

sLONG TEXT_IE::ReadRecord()
{
	IE_FieldList& items = fSettings->GetImportItems();
	if (items.empty())
		return kIEOK;
	if (fEncodedRecord.empty() && fEncodedField.empty())
		EncodeDelimiters();
	std::vector<std::string>& values = fLineValues;
	bool tooLong = false;
	if (!ReadLineValues(values, &tooLong, KeepsBracesTogether())) {
		if (tooLong)
			ReportIEError(fContext, 15, VE_OK, VString(fSettings->GetFilePath().c_str()));
		fRecordCount = fCurrentRecord;
		return kIEEndOfData;
	}
	// Record 205 in a block that starts at 200 fills row 5.
	size_t row = size_t(fCurrentRecord - fBlockStart);
	// A first value of control characters only (a stray end-of-file mark) is empty.
	if (!values.empty() && std::all_of(values[0].begin(), values[0].end(), [](char c) { return (unsigned char)c < 32; }))
		values[0].clear();
	// Values go to the columns by position: a short line leaves empty text in the remaining
	// columns, and values past the last column are dropped.
	for (size_t c = 0; c < items.size(); ++c) {
		if (c < values.size())
			SetColumnFromBytes(*items[c], row, values[c]);
		else
			items[c]->SetFromText(row, VString(), false);
	}
	++fCurrentRecord;
	UpdateEstimate();
	return kIEOK;
}

bool TEXT_IE::WriteHeader()
{
	EncodeDelimiters();
	if (fSettings->fWithBOM) {
		std::string mark = VTextConverters::GetBOMForCharSet(GetCharSet());
		if (!WriteBytes(mark.data(), mark.size()))
			return false;
	}
	if (fSettings->fHasTitle) {
		(void)WriteText(fSettings->fTitle);
		(void)WriteBytes(fEncodedRecord.data(), fEncodedRecord.size());
	}
	if (fSettings->fWithColumnTitles) {
		// WriteRecord puts the line number in front of the first column, so the titles need an
		// entry for it to stay aligned.
		if (fSettings->fWithLineNumbers) {
			(void)WriteValueText(VString("Line"));
			(void)WriteBytes(fEncodedField.data(), fEncodedField.size());
		}
		IE_FieldList& items = fSettings->GetExportItems();
		for (size_t c = 0; c < items.size(); ++c) {
			if (c > 0)
				(void)WriteBytes(fEncodedField.data(), fEncodedField.size());
			(void)WriteValueText(items[c]->GetTitle());
		}
		(void)WriteBytes(fEncodedRecord.data(), fEncodedRecord.size());
	}
	return true;
}

// The blanks are as long as the delimiter, so the text keeps its length: a CR LF becomes two
// blanks. inUnit is the width of a code unit in bytes and must be at least 1. Searching on from at
// + 1 also ends the loop when the delimiter is itself a blank.
void TEXT_IE::BlankDelimiters(std::string& ioBytes, const std::string& inField, const std::string& inRecord, size_t inUnit)
{
	for (const std::string* delimiter : { &inField, &inRecord }) {
		if (delimiter->empty())
			continue;
		for (size_t at = ioBytes.find(*delimiter); at != std::string::npos; at = ioBytes.find(*delimiter, at + 1)) {
			// A match that begins inside a unit joins two characters and is no delimiter: in
			// little-endian UTF-16 a tab is 09 00, and U+0900 followed by U+0100 holds these bytes
			// at offset 1.
			if (at % inUnit != 0)
				continue;
			std::string blanks = inUnit == 1 ? std::string(delimiter->size(), ' ') : std::string();
			for (size_t u = 0; inUnit > 1 && u < delimiter->size() / inUnit; ++u) {
				// A blank in the unit's width and byte order: the delimiter's own layout.
				std::string unit = delimiter->substr(u * inUnit, inUnit);
				for (char& c : unit)
					c = c != '\0' ? ' ' : '\0';
				blanks += unit;
			}
			ioBytes.replace(at, delimiter->size(), blanks);
		}
	}
}

// The blanking follows the conversion because the delimiters are compared in their encoded form. A
// failed conversion writes nothing.
bool TEXT_IE::WriteValueText(const VString& inText)
{
	std::string bytes;
	if (!ConvertText(inText, bytes))
		return false;
	BlankDelimiters(bytes, fEncodedField, fEncodedRecord, GetUnitWidth());
	return WriteBytes(bytes.data(), bytes.size());
}

bool TEXT_IE::WriteLineNumber(sLONG inNumber)
{
	return WriteText(VString(std::to_string(inNumber).c_str()));
}

bool TEXT_IE::WriteColumnValue(const IE_Field& inItem, size_t inRow)
{
	VString text;
	inItem.GetText(inRow, text, false);
	return WriteValueText(text);
}

bool TEXT_IE::WriteRecord(sLONG inRow)
{
	// The numbers start at 1 and run on from block to block: row 0 of a block that starts at 100
	// is 101.
	if (fSettings->fWithLineNumbers) {
		(void)WriteLineNumber(fBlockStart + inRow + 1);
		(void)WriteBytes(fEncodedField.data(), fEncodedField.size());
	}
	IE_FieldList& items = fSettings->GetExportItems();
	for (size_t c = 0; c < items.size(); ++c) {
		if (c > 0)
			(void)WriteBytes(fEncodedField.data(), fEncodedField.size());
		// A value that cannot be written ends the record there, without its record delimiter.
		if (!WriteColumnValue(*items[c], size_t(inRow)))
			return false;
	}
	return WriteBytes(fEncodedRecord.data(), fEncodedRecord.size());
}

bool TEXT_IE::WriteFooter()
{
	// Encoded here and not kept like the other two, as it is written once, at the end.
	std::string bytes = EncodeDelimiter(fFileDelimiter);
	return WriteBytes(bytes.data(), bytes.size());
}
