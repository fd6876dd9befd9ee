#include "importexport/formats/DIF_IE.h"

#include "importexport/formats/SYLK_IE.h"

#include <cstdio>
#include <cstdlib>

using namespace ulmo;

bool DIF_IE::ReadIndicator(sLONG& outIndicator, VString& outRest)
{
	VString line;
	if (!ReadLine(line))
		return false;
	VIndex comma = line.FindUniChar(',');
	std::string head = (comma > 0 ? line.GetSubString(1, comma - 1) : line).ToUTF8();
	outIndicator = std::atoi(head.c_str());
	outRest = comma > 0 ? line.GetSubString(comma + 1, line.GetLength() - comma) : VString();
	return true;
}

sLONG DIF_IE::OpenInput()
{
	if (!OpenInputStream())
		return -1;
	(void)SetStreamPos(0);
	bool first = true;
	bool vectors = false;
	bool tuples = false;
	sLONG answer = -1;
	VString topic;
	VString numbers;
	VString text;
	while (ReadLine(topic)) {
		sLONG indicator = 0;
		if (!ReadIndicator(indicator, numbers) || !ReadLine(text)) {
			answer = kIEEndOfData;
			break;
		}
		std::string name = topic.ToUTF8();
		name.erase(0, name.find_first_not_of(" \t"));
		name.erase(name.find_last_not_of(" \t") + 1);
		topic = VString(name.c_str());
		if (first && !topic.EqualToString(VString("TABLE"), false))
			break;
		first = false;
		sLONG number = std::atoi(numbers.ToUTF8().c_str());
		if (topic.EqualToString(VString("VECTORS"), false)) {
			vectors = true;
			fRecordCount = std::max<sLONG>(0, number);
		} else if (topic.EqualToString(VString("TUPLES"), false)) {
			tuples = true;
			fTuples = std::max<sLONG>(0, number);
		} else if (topic.EqualToString(VString("DATA"), false)) {
			if (vectors && tuples) {
				fDataStart = GetStreamPos();
				answer = kIEOK;
			}
			break;
		}
	}
	if (answer != kIEOK) {
		ClearInputError();
		(void)SetStreamPos(0);
	}
	return answer;
}

sLONG DIF_IE::Analyze()
{
	(void)IE::Analyze();
	fSettings->FreeImportItems();
	(void)SetStreamPos(fDataStart);
	VString line;
	if (ReadLine(line) && ReadLine(line)) {
		sLONG indicator = 0;
		VString rest;
		for (sLONG i = 0; i < fTuples && i < 32767; ++i) {
			if (!ReadIndicator(indicator, rest) || !ReadLine(line))
				break;
			if (indicator == 0)
				fSettings->AddImportItem(kIEKindReal, VString(), 0);
			else if (indicator == 1)
				fSettings->AddImportItem(kIEKindAlpha, VString(), 0);
		}
	}
	ClearInputError();
	(void)SetStreamPos(fDataStart);
	return kIEOK;
}

sLONG DIF_IE::ReadTuple(bool inKeep)
{
	if (fCurrentRecord >= fRecordCount)
		return kIEEndOfData;
	VString line;
	// "-1,0" and "BOT"; "EOD" after them ends the data.
	if (!ReadLine(line) || !ReadLine(line) || line.BeginsWith(VString("EOD"), false)) {
		fRecordCount = fCurrentRecord;
		return kIEEndOfData;
	}
	IE_FieldList& items = fSettings->GetImportItems();
	size_t row = size_t(fCurrentRecord - fBlockStart);
	// One value per column the header announced.
	for (sLONG c = 0; c < fTuples; ++c) {
		sLONG indicator = 0;
		VString rest;
		if (!ReadIndicator(indicator, rest) || !(indicator == 1 ? ReadQuotedLine(line) : ReadLine(line))) {
			fRecordCount = fCurrentRecord;
			return kIEEndOfData;
		}
		if (!inKeep || size_t(c) >= items.size())
			continue;
		if (indicator == 0)
			items[size_t(c)]->SetFromText(row, rest, false);
		else if (indicator == 1)
			items[size_t(c)]->SetFromText(row, line, false);
	}
	++fCurrentRecord;
	return kIEOK;
}

sLONG DIF_IE::ReadRecord()
{
	return ReadTuple(true);
}

sLONG DIF_IE::SkipRecord()
{
	return ReadTuple(false);
}

bool DIF_IE::WriteLine(const VString& inText)
{
	return WriteText(inText) && WriteEndOfLine();
}

bool DIF_IE::WriteQuotedText(const VString& inText)
{
	VString text("\"");
	for (VIndex i = 1; i <= inText.GetLength(); ++i) {
		UniChar c = inText.GetUniChar(i);
		if (c == '\r' || c == '\n')
			c = ' ';
		text.AppendUniChar(c);
		if (c == '"')
			text.AppendUniChar('"');
	}
	text.AppendUniChar('"');
	return WriteLine(text);
}

bool DIF_IE::WriteHeader()
{
	std::string records = "0," + std::to_string(std::abs(fRecordCount));
	std::string columns = "0," + std::to_string(fSettings->GetExportItems().size());
	return WriteLine(VString("TABLE")) && WriteLine(VString("0,1")) && WriteQuotedText(FormatVersionText()) && WriteLine(VString("VECTORS")) &&
		WriteLine(VString(records.c_str())) && WriteLine(VString("\"\"")) && WriteLine(VString("TUPLES")) && WriteLine(VString(columns.c_str())) &&
		WriteLine(VString("\"\"")) && WriteLine(VString("DATA")) && WriteLine(VString("0,0")) && WriteLine(VString("\"\""));
}

bool DIF_IE::WriteRecord(sLONG inRow)
{
	if (!WriteLine(VString("-1,0")) || !WriteLine(VString("BOT")))
		return false;
	VString text;
	char number[64];
	size_t row = size_t(inRow);
	for (auto& column : fSettings->GetExportItems()) {
		IE_Field& item = *column;
		sWORD kind = item.GetKind();
		if (item.IsTextKind() || item.HasDisplayFormat() || kind == kIEKindDate || kind == kIEKindTime) {
			item.GetText(row, text, false);
			(void)WriteLine(VString("1,0"));
			(void)WriteQuotedText(text);
		} else if (kind == kIEKindReal || kind == kIEKindLong64 || kind == kIEKindFloat) {
			std::snprintf(number, sizeof(number), "0,%.18G", item.GetElementAsReal(row));
			(void)WriteLine(VString(number));
			(void)WriteLine(VString("V"));
		} else if (kind == kIEKindInteger || kind == kIEKindLong) {
			std::snprintf(number, sizeof(number), "0,%ld", long(item.GetElementAsLong(row)));
			(void)WriteLine(VString(number));
			(void)WriteLine(VString("V"));
		} else if (kind == kIEKindBoolean) {
			bool truth = item.GetElementAsBoolean(row);
			(void)WriteLine(VString(truth ? "0,1" : "0,0"));
			(void)WriteLine(VString(truth ? "TRUE" : "FALSE"));
		}
	}
	return true;
}

bool DIF_IE::WriteFooter()
{
	return WriteLine(VString("-1,0")) && WriteLine(VString("EOD"));
}
