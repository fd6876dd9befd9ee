#include "importexport/formats/FxTEXT_IE.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr size_t kProbeLineLimit = 1024;
constexpr int kProbeLines = 100;

} // namespace

sWORD FxTEXT_IE::GetDefaultWidth(sWORD inKind)
{
	switch (inKind) {
		case kIEKindReal:
		case kIEKindFloat: return 16;
		case kIEKindInteger: return 6;
		case kIEKindLong:
		case kIEKindLong64: return 11;
		case kIEKindDate: return 10;
		case kIEKindTime: return 8;
		case kIEKindBoolean: return 5;
		case kIEKindText: return 128;
		default: return 80;
	}
}

char FxTEXT_IE::PaddingOf(sWORD inKind) const
{
	switch (inKind) {
		case kIEKindReal:
		case kIEKindInteger:
		case kIEKindLong:
		case kIEKindLong64:
		case kIEKindFloat: return char(fSettings->fPaddingNumeric);
		case kIEKindDate:
		case kIEKindTime: return char(fSettings->fPaddingDate);
		default: return char(fSettings->fPaddingAlpha);
	}
}

bool FxTEXT_IE::ReadLineBytes(std::string& outBytes, size_t inLimit, bool* outLimited)
{
	*outLimited = false;
	sLONG stop = 2;
	bool read = ReadDelimitedField(outBytes, stop, kIEMaxLineBytes, std::string(), fEncodedRecord, false);
	if (read ? stop == 2 : outBytes.empty()) {
		*outLimited = read;
		return false;
	}
	std::erase(outBytes, '\n');
	if (fEncodedRecord == "\r") {
		int next = ReadByte();
		if (next != '\n' && next != EOF)
			UnreadByte();
	}
	*outLimited = outBytes.size() > inLimit;
	return true;
}

sLONG FxTEXT_IE::OpenInput()
{
	if (TEXT_IE::OpenInput() != kIEOK)
		return -1;
	PrepareDelimiters();
	fEncodedRecord = EncodeDelimiter(fRecordDelimiter);
	if (fEncodedRecord.empty())
		return -1;
	std::string first;
	std::string second;
	bool limited = false;
	if (!ReadLineBytes(first, kProbeLineLimit, &limited) || limited || !ReadLineBytes(second, kProbeLineLimit, &limited) || limited)
		return -1;
	fRecordLength = second.size();
	sLONG answer = kIEOK;
	std::string line;
	for (int i = 0; i < kProbeLines; ++i) {
		if (!ReadLineBytes(line, kProbeLineLimit, &limited)) {
			answer = kIEEndOfData;
			break;
		}
		if (line.size() != fRecordLength) {
			answer = -1;
			break;
		}
		if (std::any_of(line.begin(), line.end(), [](char c) { return (unsigned char)c < 32; }))
			answer = -1;
	}
	ClearInputError();
	(void)SetStreamPos(fDataStart);
	if (answer == kIEOK && first.size() != second.size())
		fSettings->fFirstImportedLine = 2;
	return answer;
}

sLONG FxTEXT_IE::Analyze()
{
	(void)IE::Analyze();
	EncodeDelimiters();
	(void)SetStreamPos(fDataStart);
	std::string line;
	bool limited = false;
	for (sLONG i = 1; i < fSettings->fFirstImportedLine && ReadLineBytes(line, kIEMaxLineBytes, &limited); ++i) {
	}
	fDataStart = GetStreamPos();
	// Without titles or columns of the settings, the data line gives one column per value
	// ended by padding, of the value's width.
	if (fSettings->GetImportItems().empty()) {
		std::string value;
		sLONG stop = 0;
		bool read = true;
		while (read && stop != 1 && fSettings->GetImportItems().size() < 32767) {
			read = ReadFixedField(value, stop, 255, fEncodedField, fEncodedRecord);
			if (!value.empty())
				fSettings->AddImportItem(GuessValueKind(Decode(value), char(fSettings->fPaddingNumeric)), VString(), sWORD(value.size()));
		}
	}
	if (fRecordLength > 0)
		fRecordCount = -sLONG(std::max<sLONG8>(1, (fFileSize - fDataStart) / sLONG8(fRecordLength + fEncodedRecord.size())));
	ClearInputError();
	(void)SetStreamPos(fDataStart);
	return kIEOK;
}

sLONG FxTEXT_IE::ReadRecord()
{
	IE_FieldList& items = fSettings->GetImportItems();
	if (items.empty())
		return kIEOK;
	if (fEncodedRecord.empty())
		fEncodedRecord = EncodeDelimiter(fRecordDelimiter);
	std::string line;
	bool limited = false;
	if (!ReadLineBytes(line, kIEMaxLineBytes, &limited)) {
		if (limited)
			ReportIEError(fContext, 15, VE_OK, VString(fSettings->GetFilePath().c_str()));
		fRecordCount = fCurrentRecord;
		return kIEEndOfData;
	}
	size_t row = size_t(fCurrentRecord - fBlockStart);
	size_t at = 0;
	for (auto& item : items) {
		if (at >= line.size())
			break;
		size_t width = size_t(item->GetWidth() > 0 ? item->GetWidth() : GetDefaultWidth(item->GetKind()));
		std::string value = line.substr(at, width);
		at += width;
		char pad = PaddingOf(item->GetKind());
		value.erase(value.find_last_not_of(pad) + 1);
		if (fIdle)
			item->SetFromText(row, Decode(value), true);
		else
			SetColumnFromBytes(*item, row, value);
	}
	++fCurrentRecord;
	UpdateEstimate();
	return kIEOK;
}

bool FxTEXT_IE::WriteFixedValue(const VString& inText, size_t inWidth, char inPad)
{
	// A line break or tab inside a value would end or shift its line: written as a blank.
	VString text(inText);
	for (VIndex i = 1; i <= text.GetLength(); ++i) {
		if (text.GetUniChar(i) < 32)
			text.SetUniChar(i, ' ');
	}
	std::string bytes;
	if (!ConvertText(text, bytes))
		return false;
	if (bytes.size() > inWidth) {
		// Cut between characters: before a UTF-8 sequence's continuation bytes, at a code unit.
		size_t cut = inWidth - inWidth % GetUnitWidth();
		if (GetCharSet() == VTC_UTF_8)
			while (cut > 0 && (uBYTE(bytes[cut]) & 0xC0) == 0x80)
				--cut;
		bytes.resize(cut);
	}
	BlankDelimiters(bytes, fEncodedField, fEncodedRecord, GetUnitWidth());
	bytes.resize(inWidth, inPad);
	return WriteBytes(bytes.data(), bytes.size());
}

bool FxTEXT_IE::WriteHeader()
{
	EncodeDelimiters();
	if (fSettings->fHasTitle) {
		(void)WriteText(fSettings->fTitle);
		(void)WriteBytes(fEncodedRecord.data(), fEncodedRecord.size());
	}
	if (fSettings->fWithColumnTitles) {
		char pad = char(fSettings->fPaddingAlpha);
		if (fSettings->fWithLineNumbers) {
			(void)WriteFixedValue(VString("Line"), 8, pad);
			(void)WriteBytes(fEncodedField.data(), fEncodedField.size());
		}
		IE_FieldList& items = fSettings->GetExportItems();
		for (size_t c = 0; c < items.size(); ++c) {
			if (c > 0)
				(void)WriteBytes(fEncodedField.data(), fEncodedField.size());
			sWORD width = items[c]->GetWidth() > 0 ? items[c]->GetWidth() : GetDefaultWidth(items[c]->GetKind());
			(void)WriteFixedValue(items[c]->GetTitle(), size_t(width), pad);
		}
		(void)WriteBytes(fEncodedRecord.data(), fEncodedRecord.size());
	}
	return true;
}

bool FxTEXT_IE::WriteLineNumber(sLONG inNumber)
{
	return WriteFixedValue(VString(std::to_string(inNumber).c_str()), 8, char(fSettings->fPaddingNumeric));
}

bool FxTEXT_IE::WriteColumnValue(const IE_Field& inItem, size_t inRow)
{
	if (inItem.GetKind() == kIEKindPicture || inItem.GetKind() == kIEKindBlob || inItem.GetKind() == kIEKindObject)
		return true;
	// Fitted in characters, then in the bytes of the character set (a character of several
	// bytes cut there).
	VString text;
	sWORD width = inItem.GetWidth() > 0 ? inItem.GetWidth() : GetDefaultWidth(inItem.GetKind());
	inItem.GetFixedText(inRow, text, false, width, *fSettings);
	return WriteFixedValue(text, size_t(width), PaddingOf(inItem.GetKind()));
}
