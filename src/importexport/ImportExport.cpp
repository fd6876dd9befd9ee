/*
 * Carries an import or export from a settings bag to a finished file: the settings are resolved
 * into an IERun, which the format's reader or writer then works on. PrepareRun has to succeed
 * first, because the later steps use the run's engine table and context without testing them.
 * Exports work on a selection of their own, and imports run inside a transaction. A failure
 * travels up as false or null, and the output path is filled in only after success.
 */
#include "importexport/ImportExport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "importexport/ImportExportRun.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzTypes.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>

using namespace ulmo;

namespace {

constexpr sLONG kIEListMessages = 441;

// "text" 0, "fixed-text" 1, "DIFF" 2, "SYLK" 3, "DBF" 4, "Qz" 5, "XML" 6, "ODBC" 7, or the number.
sLONG ReadFormat(const VValueBag& inSettings)
{
	VString text = inSettings.GetStringOrDefault("format", VString());
	static const char* const kNames[] = { "text", "fixed-text", "DIFF", "SYLK", "DBF", "Qz", "XML", "ODBC" };
	for (sLONG i = 0; i < sLONG(std::size(kNames)); ++i) {
		if (text == VString(kNames[i]))
			return i;
	}
	// Names are tried first, then a text made only of digits is taken as the format's number, so
	// "5" and "Qz" both give 5. An absent or empty format means text; another word gives -1, which
	// PrepareRun refuses.
	std::string digits = text.ToUTF8();
	if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos)
		return std::atoi(digits.c_str());
	return text.IsEmpty() ? kIEFormatText : -1;
}

// Delimiter codes: up to three decimal byte codes separated by spaces; codes above 255 read as 0
// and end the delimiter.
std::string ReadDelimiter(const VValueBag* inText, const char* inName, const std::string& inDefault)
{
	VString text;
	// The default stands in only for a missing entry. An entry that is there but holds no usable
	// code gives an empty delimiter.
	if (!inText || !inText->GetString(inName, text))
		return inDefault;
	std::string codes = text.ToUTF8();
	std::string bytes;
	size_t start = codes.find_first_not_of(' ');
	// "13 10" gives the two bytes CR and LF. "13 300 10" gives CR alone, since the first code out
	// of range stops the loop, and a fourth code is not looked at.
	while (start != std::string::npos && bytes.size() < 3) {
		size_t end = codes.find(' ', start);
		// For the last code end is npos; end - start is then a huge count, which substr cuts to
		// the rest of the string.
		long code = std::strtol(codes.substr(start, end - start).c_str(), nullptr, 10);
		if (code <= 0 || code > 255)
			break;
		bytes.push_back(char(code));
		start = end == std::string::npos ? end : codes.find_first_not_of(' ', end);
	}
	return bytes;
}

// The reverse of ReadDelimiter: CR and LF become "13 10". The bytes are read as unsigned char so
// that one above 127 is written as 128 to 255 and not as a negative number, which ReadDelimiter
// would stop at.
VString DelimiterCodes(const std::string& inBytes)
{
	std::string codes;
	for (unsigned char c : inBytes)
		codes += (codes.empty() ? "" : " ") + std::to_string(unsigned(c));
	return VString(codes.c_str());
}

// Reads the run's settings; false (reported) when the stand-in cannot run them.
bool PrepareRun(IERun& ioRun, VDBLanguageContext* inContext, const VFile* inFile, const VValueBag& inSettings, VDBQzTableProxy* inTable, sLONG inFormat)
{
	ioRun.fContext = inContext;
	// A format of 0 or more from the caller wins over the settings; a negative one leaves the
	// choice to them.
	ioRun.fFormat = inFormat >= 0 ? inFormat : ReadFormat(inSettings);
	if (ioRun.fFormat != kIEFormatText && ioRun.fFormat != kIEFormatOwnRecords)
		return ReportIEFailure(inContext, kErrorFileFormat, VString("this import/export format is not available until the import/export engine is built"));
	VString encoding = inSettings.GetStringOrDefault("encoding", VString("UTF-8"));
	// An empty encoding passes as UTF-8, and the case of the letters does not matter.
	if (!encoding.IsEmpty() && !encoding.EqualToString(VString("UTF-8"), false))
		return ReportIEFailure(inContext, kErrorFileFormat, VString("only UTF-8 text is imported and exported until the import/export engine is built"));
	VDBBaseContext* contexts = inContext ? inContext->GetBaseContext() : nullptr;
	ioRun.fEngineContext = contexts ? contexts->GetEngineContext() : nullptr;
	ioRun.fTable = inTable;
	if (!ioRun.fTable) {
		sLONG number = 0;
		(void)inSettings.GetLong("table_no", number);
		// The range is checked before the cast to sWORD, which would otherwise turn a larger
		// number into that of another table.
		ioRun.fTable = number >= 1 && number <= 32767 && inContext ? GetTableProxyOfDatabase(inContext->GetDatabase(), sWORD(number)) : nullptr;
	}
	ioRun.fEngineTable = ioRun.fTable ? ioRun.fTable->GetEngineTable() : nullptr;
	if (!ioRun.fEngineTable || !ioRun.fEngineContext)
		return ReportIEFailure(inContext, kErrorFileFormat, VString("the settings name no table of the database"));
	// A file given by the caller wins over the "file_path" of the settings.
	if (inFile) {
		VString path;
		inFile->GetPath(path);
		ioRun.fPath = path.ToUTF8();
	} else {
		ioRun.fPath = inSettings.GetStringOrDefault("file_path", VString()).ToUTF8();
	}
	if (ioRun.fPath.empty())
		return ReportIEFailure(inContext, kErrorFileFormat, VString("the import/export dialog is not available: give the file"));
	const VValueBag* text = inSettings.GetUniqueElement("text_settings");
	ioRun.fFieldDelimiter = ReadDelimiter(text, "delimiter_field", "\t");
	ioRun.fRecordDelimiter = ReadDelimiter(text, "delimiter_record", "\r");
	ioRun.fWithBOM = text ? text->GetBoolOrDefault("with_bom", true) : true;
	sLONG platform = 0;
	if (text)
		(void)text->GetLong("platform", platform);
	ioRun.fPlatform = platform;
	ioRun.fAllRecords = inSettings.GetBoolOrDefault("all_records", false);
	// The columns come last because ReadColumns looks the fields up in fEngineTable, set above.
	return ReadColumns(ioRun, inSettings);
}

// The settings finally used, written back into the bag.
void WriteBackSettings(const IERun& inRun, VValueBag& ioSettings)
{
	ioSettings.SetLong("table_no", inRun.fEngineTable->GetNumber());
	ioSettings.SetString("format", VString(inRun.fFormat == kIEFormatOwnRecords ? "Qz" : "text"));
	ioSettings.SetString("file_path", VString(inRun.fPath.c_str()));
	ioSettings.SetString("encoding", VString("UTF-8"));
	ioSettings.SetBool("all_records", inRun.fAllRecords);
	// The delimiters belong to the text format only; a run in the other format leaves any
	// "text_settings" of the bag as they were.
	if (inRun.fFormat == kIEFormatText) {
		VRefPtr<VValueBag> text(new VValueBag, false);
		text->SetString("delimiter_field", DelimiterCodes(inRun.fFieldDelimiter));
		text->SetString("delimiter_record", DelimiterCodes(inRun.fRecordDelimiter));
		text->SetBool("with_bom", inRun.fWithBOM);
		ioSettings.ReplaceElement("text_settings", text.Get());
	}
	// The old items go first: ReadColumns takes every "field" element, so items left over would
	// double the columns the next time this bag is used.
	ioSettings.RemoveElements("field");
	for (const IEColumn& column : inRun.fColumns) {
		VValueBag* item = ioSettings.AddNewElement("field");
		item->SetLong("table_no", inRun.fEngineTable->GetNumber());
		item->SetLong("field_no", column.fField);
		item->SetLong("kind", column.fValueKind);
	}
}

bool RunExport(IERun& ioRun)
{
	// RetainExportSelection hands over a reference; false makes the pointer take it without adding
	// another.
	VRefPtr<CDBQzSelection> selection(RetainExportSelection(ioRun), false);
	if (!selection)
		return false;
	sLONG count = 0;
	return ioRun.fFormat == kIEFormatOwnRecords ? ExportOwnRecords(ioRun, *selection, &count) : ExportDelimitedText(ioRun, *selection, &count);
}

bool RunImport(IERun& ioRun)
{
	sLONG count = 0;
	return RunInImportTransaction(ioRun, ioRun.fFormat == kIEFormatOwnRecords ? &ImportOwnRecords : &ImportDelimitedText, &count);
}

bool RunWithSettings(VDBLanguageContext* inContext, const VFile* inFile, VValueBag* ioSettings, bool inShowDialog, VString& outPath, bool inImport)
{
	// Cleared before anything can fail, so the caller never finds an earlier path beside a false
	// result.
	outPath.Clear();
	if (inShowDialog)
		return ReportIEFailure(inContext, kErrorFileFormat, VString("the import/export dialog is not available until the import/export engine is built"));
	// Without a bag the run starts from empty settings, which name no table, so PrepareRun refuses
	// it.
	VValueBag empty;
	IERun run;
	if (!PrepareRun(run, inContext, inFile, ioSettings ? *ioSettings : empty, nullptr, -1))
		return false;
	if (!(inImport ? RunImport(run) : RunExport(run)))
		return false;
	outPath = VString(run.fPath.c_str());
	// The bag is written only after a successful run; a failed one leaves the caller's settings
	// untouched.
	if (ioSettings)
		WriteBackSettings(run, *ioSettings);
	return true;
}

} // namespace

// The columns the settings list ("field" elements with "table_no" and "field_no" of the
// table), else every field of the table whose kind a column takes, in field order.
bool ReadColumns(IERun& ioRun, const VValueBag& inSettings)
{
	ioRun.fColumns.clear();
	sLONG table = ioRun.fEngineTable->GetNumber();
	// Adds one column, or answers false for a number without a field or a field whose kind no
	// column takes. The two callers below treat that differently: a listed item makes the whole
	// run fail, while the walk over all fields skips it.
	auto add = [&](sWORD inNumber) {
		VRefPtr<CDBQzField> field(ioRun.fEngineTable->RetainField(inNumber), false);
		sWORD kind = field ? IEValueKindOfEngineKind(field->GetKind()) : -1;
		if (kind < 0)
			return false;
		ioRun.fColumns.push_back({ inNumber, field->GetKind(), kind, field->GetName() });
		return true;
	};
	// Elements of a bag are counted from 1, hence the loop's bounds.
	VIndex listed = inSettings.GetElementsCount("field");
	for (VIndex i = 1; i <= listed; ++i) {
		const VValueBag* item = inSettings.GetNthElement("field", i);
		sLONG itemTable = 0;
		sLONG number = 0;
		(void)item->GetLong("table_no", itemTable);
		(void)item->GetLong("field_no", number);
		// A variable item has no place without the engine's variables: it is refused.
		if (itemTable != table || number < 1 || number > 32767 || !add(sWORD(number)))
			return ReportIEFailure(ioRun.fContext, kErrorFileFormat, VString("a settings item names no field of the table this import/export reads"));
	}
	// Only an empty list selects every field. The walk goes over slots, and one that yields no
	// field adds no column.
	if (listed == 0) {
		for (sLONG f = 1; f <= ioRun.fEngineTable->CountFieldSlots(); ++f)
			(void)add(sWORD(f));
	}
	return true;
}


// Maps an engine field kind to the value kind stored in a column and written to the settings as
// "kind". Kinds may share a value, as DBK_BYTE and DBK_WORD do with 8. -1 means that no column
// takes the kind; ReadColumns relies on it being negative, since 0 is a valid answer.
sWORD IEValueKindOfEngineKind(sLONG inKind)
{
	switch (inKind) {
		case DBK_STRING: return 0;
		case DBK_REAL: return 1;
		case DBK_TEXT: return 2;
		case DBK_DATE: return 4;
		case DBK_BOOLEAN: return 6;
		case DBK_BYTE:
		case DBK_WORD: return 8;
		case DBK_LONG: return 9;
		case DBK_DURATION: return 11;
		case DBK_LONG8: return 25;
		case DBK_FLOAT: return 35;
		default: return -1;
	}
}

// The result is always false, so a caller can report and leave in one return statement.
bool ReportIEFailure(VDBLanguageContext* inContext, sWORD inNumber, const VString& inText)
{
	// The access error has a message in the message list, with the text as its parameter; other
	// errors show the text itself.
	if (inNumber == kErrorImportExportAccess)
		ThrowLocalizedError(inContext, inNumber, kIEListMessages, 4, &inText);
	else
		ThrowGenericErrorText(inContext, inNumber, inText);
	return false;
}

// Answers a selection the caller owns and must release, or null once the error has been thrown.
// Without fAllRecords it follows the table's current selection, and a table that has none gives a
// new, empty selection instead of a failure.
CDBQzSelection* RetainExportSelection(IERun& ioRun)
{
	VError err = VE_OK;
	CDBQzSelection* selection = nullptr;
	if (ioRun.fAllRecords) {
		ErrorOr<VRefPtr<CDBQzSelection>> all = ioRun.fEngineTable->SelectAllRecords(ioRun.fEngineContext);
		err = all.GetError();
		selection = all.ValueOr(nullptr).Forget();
	} else {
		VDBBaseContext* contexts = ioRun.fContext ? ioRun.fContext->GetBaseContext() : nullptr;
		VDBTableContext* table = contexts ? contexts->GetTableContext(ioRun.fTable, true) : nullptr;
		CDBQzSelection* current = table ? table->GetCurrentSelection() : nullptr;
		if (!current) {
			selection = ioRun.fEngineTable->NewSelection();
		} else {
			// The export gets a copy, so what it does with its selection does not reach the
			// table's current one.
			ErrorOr<VRefPtr<CDBQzSelection>> copy = current->Clone();
			err = copy.GetError();
			selection = copy.IsError() ? nullptr : copy.ReleaseValue().Forget();
		}
	}
	if (!selection) {
		vThrowError(err);
		return nullptr;
	}
	return selection;
}

bool RunInImportTransaction(IERun& ioRun, bool (*inBody)(IERun&, sLONG*), sLONG* outCount)
{
	CDBQzBaseContext* engine = ioRun.fEngineContext;
	// A transaction is opened here only when none is running. Inside a transaction of the caller
	// the body simply runs in it, and validating or cancelling stays with the caller, who learns
	// of a failure from the false result.
	bool own = engine->GetTransactionLevel() == 0;
	if (own) {
		if (VError err = engine->StartTransaction(); err != VE_OK) {
			vThrowError(err);
			return false;
		}
	}
	bool ok = inBody(ioRun, outCount);
	if (own) {
		VError err = ok ? engine->ValidateTransaction() : engine->CancelTransaction();
		// When the validation itself fails, the transaction is cancelled as well, and a body that
		// succeeded is still answered as false.
		if (ok && err != VE_OK) {
			(void)engine->CancelTransaction();
			vThrowError(err);
			ok = false;
		}
	}
	return ok;
}

// Makes the imported records the table's current selection and goes to the first. Without a table
// context of the expected class the current selection stays as it is.
void SelectImportedRecords(IERun& ioRun, const std::vector<sLONG>& inNumbers)
{
	VDBBaseContext* contexts = ioRun.fContext ? ioRun.fContext->GetBaseContext() : nullptr;
	auto* table = contexts ? dynamic_cast<VDBTableContext_dbqz_Table*>(contexts->GetTableContext(ioRun.fTable, true)) : nullptr;
	VRefPtr<CDBQzSelection> selection(ioRun.fEngineTable->NewSelection(), false);
	if (!table || !selection)
		return;
	for (sLONG number : inNumbers)
		(void)selection->AddRecord(number, false);
	// The selection has to be in place before FirstRecord, which moves within the current one.
	table->SetCurrentSelection(selection.Get());
	(void)table->FirstRecord(0);
}

bool ImportRecordsWithSettings(VDBLanguageContext* inContext, const VFile* inFile, VValueBag* ioSettings, bool inShowDialog, VString& outPath)
{
	return RunWithSettings(inContext, inFile, ioSettings, inShowDialog, outPath, true);
}

bool ExportRecordsWithSettings(VDBLanguageContext* inContext, const VFile* inFile, VValueBag* ioSettings, bool inShowDialog, VString& outPath)
{
	return RunWithSettings(inContext, inFile, ioSettings, inShowDialog, outPath, false);
}

bool ImportTableFromFile(VDBLanguageContext* inContext, const VFile* inFile, VDBQzTableProxy* inTable, sLONG inFormat, VString& outPath)
{
	outPath.Clear();
	// With empty settings the run takes the defaults: tab and CR as delimiters and every field a
	// column can take. Table and format come from the arguments.
	VValueBag settings;
	IERun run;
	if (!PrepareRun(run, inContext, inFile, settings, inTable, inFormat) || !RunImport(run))
		return false;
	outPath = VString(run.fPath.c_str());
	return true;
}

bool ExportTableToFile(VDBLanguageContext* inContext, const VFile* inFile, VDBQzTableProxy* inTable, sLONG inFormat, VString& outPath)
{
	outPath.Clear();
	// Empty settings also leave fAllRecords false, so this exports the table's current selection
	// and not all its records.
	VValueBag settings;
	IERun run;
	if (!PrepareRun(run, inContext, inFile, settings, inTable, inFormat) || !RunExport(run))
		return false;
	outPath = VString(run.fPath.c_str());
	return true;
}

// Writes each table as a series of files of at most perFile records. The first failure ends the
// whole export, and files already written stay in the folder.
bool ExportTablesToFolder(VDBLanguageContext* inContext, const std::string& inFolder, const std::vector<VDBQzTableProxy*>& inTables, bool inAllRecords, sLONG inCount, uLONG8 inMaxBytes)
{
	sLONG perFile = inCount > 0 ? inCount : 200;
	for (VDBQzTableProxy* table : inTables) {
		VValueBag settings;
		settings.SetBool("all_records", inAllRecords);
		// PrepareRun refuses an empty path, so the folder serves as one until the first file is
		// named.
		settings.SetString("file_path", VString(inFolder.c_str())); // each file's path comes below
		IERun run;
		if (!PrepareRun(run, inContext, nullptr, settings, table, kIEFormatOwnRecords))
			return false;
		VRefPtr<CDBQzSelection> selection(RetainExportSelection(run), false);
		if (!selection)
			return false;
		// The list is held by reference, so the selection has to live until the loop is done.
		const std::vector<sLONG>& numbers = selection->GetRecordNumbers();
		size_t next = 0;
		sLONG sequence = 0;
		// The test comes at the end so that a table with no records to export still gets one file.
		do {
			VRefPtr<CDBQzSelection> part(run.fEngineTable->NewSelection(), false);
			for (sLONG n = 0; n < perFile && next < numbers.size(); ++n)
				(void)part->AddRecord(numbers[next++], false);
			// Table 5 gives 5_1.qzie, then 5_2.qzie; the sequence starts again at 1 for the next
			// table.
			run.fPath = inFolder + "/" + std::to_string(run.fEngineTable->GetNumber()) + "_" + std::to_string(++sequence) + ".qzie";
			sLONG count = 0;
			if (!ExportOwnRecords(run, *part, &count))
				return false;
			// A file past the size asked for hands its last records to the next one.
			std::error_code ec;
			uLONG8 size = uLONG8(std::filesystem::file_size(run.fPath, ec));
			if (inMaxBytes > 0 && size > inMaxBytes && part->GetCount() > 1) {
				// The share kept follows the average record size: 200 records in 4,000,000 bytes
				// with a limit of 1,000,000 keep 50. At least one stays, or the loop would never
				// advance. The product is taken in uLONG8 because it can exceed an sLONG.
				sLONG keep = std::max<sLONG>(1, sLONG(uLONG8(part->GetCount()) * inMaxBytes / size));
				// In that example next goes back by 150, so the following file starts with the
				// 51st record. This has to precede Truncate, which changes the count it is worked
				// out from.
				next -= size_t(part->GetCount() - keep);
				part->Truncate(keep);
				// The path is unchanged, so the shortened part goes to the same file name.
				if (!ExportOwnRecords(run, *part, &count))
					return false;
			}
		} while (next < numbers.size());
	}
	return true;
}

// Answers a bag the caller owns, or null when the data is not XML or cannot be loaded.
VValueBag* ReadSettingsBag(VDBLanguageContext* inContext, const void* inData, size_t inLength)
{
	const auto* bytes = static_cast<const uBYTE*>(inData);
	VString text;
	// A byte order mark decides how the data is read: FE FF puts the high byte first, FF FE the
	// low byte, and anything else is taken as UTF-8.
	if (inLength > 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
		bool big = bytes[0] == 0xFE;
		// Starts after the mark and takes whole pairs, so an odd last byte is dropped. With the
		// high byte first, 00 3C becomes "<".
		for (size_t i = 2; i + 1 < inLength; i += 2)
			text.AppendUniChar(UniChar(big ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i]));
	} else {
		// The three bytes of a UTF-8 mark are skipped, because the test below wants "<?xml" at the
		// very start of the text.
		size_t skip = inLength > 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
		(void)text.FromBlock(bytes + skip, inLength - skip, VTC_UTF_8);
	}
	if (!text.BeginsWith(VString("<?xml"))) {
		ReportIEFailure(inContext, kErrorFileFormat, VString("settings in the older binary form are not read until the import/export engine is built"));
		return nullptr;
	}
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString message;
	if (bag->LoadFromXML(text, VString(kIESettingsRoot), &message) != VE_OK)
		return nullptr;
	return bag.Forget();
}

void AlertIESettingsKind(VDBLanguageContext* inContext)
{
	ReportIEFailure(inContext, kErrorFileFormat, VString("the import/export settings are neither text nor a BLOB"));
}
