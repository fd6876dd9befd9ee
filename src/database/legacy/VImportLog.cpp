/*
 * Writes an import's problems to a text file, flushing after each line. SetTableStatus names the
 * current table, and ReportError then sorts an error by component and number. Subrecord problems
 * and general errors are written at once, while record problems wait in the table's ranges until a
 * gap in the numbers or a flush writes them. SetTableStatus flushes the former table, and Close
 * flushes the last one. fReported outlives Close, so ShowDetails can still tell whether to show
 * the file.
 */
#include "database/legacy/VImportLog.h"

#include "database/legacy/ImportDetails.h"
#include "database/legacy/LegacyDataErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IImportDetailsViewer, VImportDetailsInFile, ImportDetailsViewerSlot);

namespace {

constexpr sLONG kFirstCode = 1000;

enum class ELine { kSubrecord, kRange, kGeneral };

ELine LineOf(VError inError)
{
	// A number counts only within its component: 1012 from another component is a general error,
	// not a subrecord's.
	if (ERRCODE_FROM_VERROR(inError) != kCOMPONENT_LEGACY_DATA)
		return ELine::kGeneral;
	const sLONG code = NATIVE_ERRCODE_FROM_VERROR(inError);
	static const sLONG kSubrecordCodes[] = { 1012, 1023, 1026, 1028, 1029, 1030, 1031, 1033, 1034 };
	static const sLONG kRangeCodes[] = { 1002, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1019, 1020, 1027, 1032 };
	if (std::find(std::begin(kSubrecordCodes), std::end(kSubrecordCodes), code) != std::end(kSubrecordCodes))
		return ELine::kSubrecord;
	if (std::find(std::begin(kRangeCodes), std::end(kRangeCodes), code) != std::end(kRangeCodes))
		return ELine::kRange;
	return ELine::kGeneral;
}

std::string Message(sLONG inCode)
{
	// The list index is the distance from 1000, so error 1012 reads item 12 of list 1201.
	return ImportLogText(kImportLogMessages, inCode - kFirstCode).ToUTF8();
}

} // namespace

VString ImportLogText(sLONG inList, sLONG inIndex)
{
	VString text;
	if (VQzLocalizationManager* localization = GetApplicationLocalizationManager(); localization && localization->GetListString(inList, inIndex, text))
		return text;
	return VString(("STR# " + std::to_string(inList) + "," + std::to_string(inIndex)).c_str());
}

std::string FillImportLogTemplate(const std::string& inTemplate, const std::map<std::string, std::string>& inValues)
{
	std::string out;
	// One pass, with inserted values not searched again, so braces inside a message stay text.
	// With a = 1 and no b, "{a}-{b}" gives "1-{b}".
	for (size_t at = 0; at < inTemplate.size();) {
		const size_t open = inTemplate.find('{', at);
		const size_t close = open == std::string::npos ? open : inTemplate.find('}', open);
		if (close == std::string::npos) {
			out += inTemplate.substr(at);
			break;
		}
		const auto value = inValues.find(inTemplate.substr(open + 1, close - open - 1));
		out += inTemplate.substr(at, open - at);
		out += value != inValues.end() ? value->second : inTemplate.substr(open, close - open + 1);
		at = close + 1;
	}
	return out;
}

bool VImportLog::Open(const std::string& inPath)
{
	// Comes first because Close needs the former file's stream and fReported to write its pending
	// ranges, and both are reset below.
	Close();
	fPath = inPath;
	fStream.open(inPath, std::ios::binary | std::ios::trunc);
	fReported = false;
	return fStream.is_open();
}

VString VImportLog::ReadText(const std::string& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	const std::string bytes = text.str();
	VString read;
	(void)read.FromBlock(bytes.data(), VSize(bytes.size()), VTC_UTF_8);
	return read;
}

void VImportLog::ShowDetails() const
{
	// Ranges still being gathered are not in the file yet, so Close has to come before this call.
	if (!fReported || fPath.empty())
		return;
	ImportDetailsViewerSlot().Get().ShowDetails(ReadText(fPath));
}

void VImportLog::Close()
{
	if (!fStream.is_open())
		return;
	// Pending ranges go out before the stream closes, since WriteLine drops text once it is not
	// open.
	if (fReported)
		FlushTableStatus();
	fStream.close();
}

void VImportLog::WriteLine(const std::string& inLine, bool inEnd)
{
	if (fStream.is_open()) {
		fStream << inLine << (inEnd ? "\r\n" : "");
		fStream.flush();
	}
}

void VImportLog::WriteStep(const VString& inTitle) { WriteLine("Step: " + inTitle.ToUTF8()); }

void VImportLog::WriteEndStep() { WriteLine("End Step"); }

void VImportLog::WriteHeader()
{
	// The flag lets only a table's first problem line write the heading, so a table without
	// problems leaves none.
	if (fTable.fHeaderWritten)
		return;
	fTable.fHeaderWritten = true;
	WriteLine(std::string(35, '='));
	WriteLine(ImportLogText(kImportLogTemplates, kImportLogTableLabel).ToUTF8() + " : " + fTable.fName);
}

void VImportLog::ReportError(VError inError, sLONG8 inRecord, sLONG8 inParent, sLONG inField)
{
	fReported = true;
	const sLONG code = NATIVE_ERRCODE_FROM_VERROR(inError);
	switch (LineOf(inError)) {
	case ELine::kSubrecord:
		if (!fHasTable)
			return;
		fTable.fReported = true;
		WriteHeader();
		// Here inParent is the record holding the subrecord and inRecord the subrecord's own
		// number. Being written at once, the line can precede a range of earlier records still
		// being gathered.
		WriteLine(FillImportLogTemplate(ImportLogText(kImportLogTemplates, kImportLogSubrecord).ToUTF8(),
			{ { "errornumber", std::to_string(code) }, { "errormessage", Message(code) }, { "recordnumber", std::to_string(inParent) }, { "fieldnumber", std::to_string(inField) },
				{ "subrecordnumber", std::to_string(inRecord) } }));
		break;
	case ELine::kRange: AddRecordToRange(inError, inRecord); break;
	case ELine::kGeneral: WriteGeneralError(inError); break;
	}
}

void VImportLog::WriteGeneralError(VError inError)
{
	fReported = true;
	const sLONG code = NATIVE_ERRCODE_FROM_VERROR(inError);
	const std::string message = ERRCODE_FROM_VERROR(inError) == kCOMPONENT_LEGACY_DATA ? Message(code) : std::string();
	WriteLine(FillImportLogTemplate(ImportLogText(kImportLogTemplates, kImportLogGeneral).ToUTF8(), { { "errornumber", std::to_string(code) }, { "errormessage", message } }), fHasTable);
}

void VImportLog::WriteEngineError(VError inError, const VString& inField, const VString& inTable)
{
	if (inError == VE_OK)
		return;
	fReported = true;
	const OsType component = ERRCODE_FROM_VERROR(inError);
	const sLONG number = NATIVE_ERRCODE_FROM_VERROR(inError);
	std::string signature;
	// Takes the component's four bytes from the highest down as characters: 0x64626D67 gives dbmg.
	for (int shift = 24; shift >= 0; shift -= 8)
		signature.push_back(char((component >> shift) & 0xFF));
	// The engine's index error has a line of its own.
	const bool index = signature == "dbmg" && number == 1181;
	const std::string field = inField.IsEmpty() ? std::string("!unknown field!") : "[" + inField.ToUTF8() + "]" + inTable.ToUTF8();
	WriteLine(FillImportLogTemplate(ImportLogText(kImportLogTemplates, index ? kImportLogEngineIndex : kImportLogEngine).ToUTF8(),
		{ { "errornumber", index ? "1036" : "1037" }, { "errornumber_internal", "'" + signature + "'" + std::to_string(number) }, { "fieldname", field } }));
}

void VImportLog::AddRecordToRange(VError inError, sLONG8 inRecord)
{
	fReported = true;
	const sLONG code = NATIVE_ERRCODE_FROM_VERROR(inError);
	// fErrors has 35 slots counted from code 1000, so 1000 to 1034 fit and another code would
	// index outside the array.
	if (!fHasTable || code < kFirstCode || code >= kFirstCode + sLONG(fTable.fErrors.size()))
		return;
	fTable.fReported = true;
	VImportError& range = fTable.fErrors[size_t(code - kFirstCode)];
	// Only the next number in sequence extends a range. After 7, 8 and 9, record 12 writes "7 to
	// 9" and starts a new range at 12. fFirst 0 means no range yet, for which WriteRange writes
	// nothing.
	if (range.fFirst > 0 && inRecord == range.fLast + 1) {
		range.fLast = inRecord;
		return;
	}
	WriteRange(code, range);
	range.fFirst = range.fLast = inRecord;
}

void VImportLog::WriteRange(sLONG inCode, const VImportError& inRange)
{
	if (inRange.fFirst <= 0)
		return;
	WriteHeader();
	std::map<std::string, std::string> values = { { "errornumber", std::to_string(inCode) }, { "errormessage", Message(inCode) }, { "tablenumber", std::to_string(fTable.fTable) } };
	sLONG kind = kImportLogRange;
	// Tested first, so a table of one slot whose record 1 fails gets the every-record line, not
	// the one-record line.
	if (inRange.fFirst == 1 && inRange.fLast == fTable.fSlots)
		kind = kImportLogEveryRecord;
	else if (inRange.fFirst == inRange.fLast) {
		kind = kImportLogOneRecord;
		values["recordnumber"] = std::to_string(inRange.fFirst);
	} else {
		values["recordnumber1"] = std::to_string(inRange.fFirst);
		values["recordnumber2"] = std::to_string(inRange.fLast);
	}
	WriteLine(FillImportLogTemplate(ImportLogText(kImportLogTemplates, kind).ToUTF8(), values));
}

void VImportLog::SetTableStatus(sLONG inTable, sLONG8 inSlots, const VString& inName)
{
	// The former table's ranges must be written while fTable still holds its name, number and slot
	// count.
	FlushTableStatus();
	fTable = TableStatus();
	fTable.fTable = inTable;
	fTable.fSlots = inSlots;
	fTable.fName = inName.ToUTF8();
	fHasTable = true;
}

void VImportLog::FlushTableStatus()
{
	if (!fHasTable)
		return;
	// Writes what is left in order of error code, not of occurrence; ranges ended by a gap are
	// already in the file.
	if (fTable.fReported)
		for (size_t k = 0; k < fTable.fErrors.size(); ++k)
			WriteRange(kFirstCode + sLONG(k), fTable.fErrors[k]);
	fHasTable = false;
}
