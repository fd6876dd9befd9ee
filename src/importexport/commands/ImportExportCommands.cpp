// Importing and exporting records: with settings (text, BLOB), through the older per-format
// commands, and the data of tables into a folder. The formats are the import/export engine's
// runs (importexport/editor/ImportExportRuns.h); each command sets the success flag to the
// outcome.

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "importexport/editor/ImportExportRuns.h"
#include "importexport/engine/IE.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzTypes.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kDefaultFolderCount = 200;

enum class EIESettingsSource { kNone, kBag, kRefused };

// Reads the settings parameter (2) of 666, 665, 881 and 880: the bag (null when none), whether
// the dialog is to be shown and whether the settings are written back.
EIESettingsSource ReadImportExportSettingsParam(CommandCallBlock& ioBlock, const VString& inPath, VRefPtr<VValueBag>& outBag, bool* outDialog, bool* outWriteBack)
{
	*outDialog = ioBlock.count != 2 || inPath.IsEmpty();
	*outWriteBack = ioBlock.count >= 3;
	if (ioBlock.count < 2) {
		if (*outWriteBack)
			outBag = VRefPtr<VValueBag>(new VValueBag, false);
		return EIESettingsSource::kNone;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	uint8_t kind = GetParamKind(ioBlock, 2);
	if (IsTextKind(kind)) {
		VString text;
		(void)GetParamString(ioBlock, 2, text);
		if (!text.BeginsWith(VString("<?xml"))) {
			// A DOM element reference needs the XML layer, not built yet.
			ReportIEError(context, 11, VE_OK, VString());
			return EIESettingsSource::kRefused;
		}
		VRefPtr<VValueBag> bag(new VValueBag, false);
		VString message;
		if (bag->LoadFromXML(text, VString(kIESettingsRoot), &message) == VE_OK)
			outBag = bag;
	} else if (kind == lkBlob) {
		VMemoryBuffer<> buffer;
		if (GetParamBlobToBuffer(ioBlock, 2, buffer))
			outBag = VRefPtr<VValueBag>(ReadSettingsBag(context, buffer.GetDataPtr(), buffer.GetDataSize()), false);
		if (!outBag)
			return EIESettingsSource::kRefused;
	} else {
		ReportIEError(context, 11, VE_OK, VString());
		return EIESettingsSource::kRefused;
	}
	if (!outBag && *outWriteBack)
		outBag = VRefPtr<VValueBag>(new VValueBag, false);
	return outBag ? EIESettingsSource::kBag : EIESettingsSource::kNone;
}

VString SettingsXMLText(const VValueBag& inBag)
{
	VString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
	inBag.DumpXML(text, VString(kIESettingsRoot), true);
	return text;
}

// Writes the settings finally used into parameter 2: a BLOB receives the UTF-8 text, any
// other kind the text.
void WriteImportExportSettingsParam(CommandCallBlock& ioBlock, const VValueBag& inBag)
{
	VString text = SettingsXMLText(inBag);
	if (GetParamKind(ioBlock, 2) == lkBlob) {
		std::string bytes = text.ToUTF8();
		(void)SetParamBlobBytes(ioBlock, 2, bytes.data(), int32_t(bytes.size()));
	} else {
		SetParamString(ioBlock, 2, text);
	}
}

// Whether the settings of a run over a file name a form their table does not have: the run
// would go on with other columns than the form's, as if the settings named none.
bool NamesAMissingForm(VQzDatabase* inDatabase, const VValueBag& inBag)
{
	const VString name = inBag.GetStringOrDefault("form_name", VString());
	VQzDatabase* database = inDatabase;
	sLONG table = 0;
	if (name.IsEmpty() || !database || inBag.GetBoolOrDefault("create_table", false) || !inBag.GetLong("table_no", table))
		return false;
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(database, sWORD(table));
	VFormInfo form;
	return proxy && !database->FindFormInfo(proxy, name, form);
}

// 666, 665, 881, 880.
void RecordsWithSettings(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	VRefPtr<VValueBag> bag;
	bool dialog = false;
	bool writeBack = false;
	if (ReadImportExportSettingsParam(ioBlock, text, bag, &dialog, &writeBack) == EIESettingsSource::kRefused) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	bool odbc = ioBlock.commandNumber == 881 || ioBlock.commandNumber == 880;
	bool import = ioBlock.commandNumber == 666 || ioBlock.commandNumber == 881;
	VString usedPath;
	bool ok = false;
	if (odbc) {
		ok = import ? ImportFromODBC(context, text, bag.Get(), dialog, usedPath) : ExportToODBC(context, text, bag.Get(), dialog, usedPath);
	} else {
		// A dialog lets the user choose the form; without one, a form that is not found is
		// the error it is for every command given a form name.
		if (!dialog && bag && NamesAMissingForm(ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr, *bag)) {
			RaiseCommandError(kErrorFormNotFound, ioBlock);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		VRefPtr<VFile> file;
		if (!text.IsEmpty() && !GetParamFile(ioBlock, 1, import, file)) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		ok = import ? ImportFromFile(context, file.Get(), bag.Get(), dialog, usedPath) : ExportToFile(context, file.Get(), 0, bag.Get(), dialog, usedPath);
		SetLastDocumentPath(ioBlock, usedPath);
	}
	if (ok && writeBack && bag)
		WriteImportExportSettingsParam(ioBlock, *bag);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// The optional leading table; null when there is none.
VDBQzTableProxy* GetLeadingTable(CommandCallBlock& ioBlock, int32_t* outNext)
{
	*outNext = 1;
	if (!ioBlock.frame)
		return nullptr;
	if (ioBlock.count >= 1 && ioBlock.params && ioBlock.params[0]) {
		const LanguageValue& cell = *ioBlock.params[0];
		if (IsReferenceCell(cell) && cell.fKind == kFieldReference && CellGet<int16_t>(&cell, kFieldReferenceFieldOffset) == 0) {
			*outNext = 2;
			int16_t number = CellGet<int16_t>(&cell, kFieldReferenceTableOffset);
			return number == 0 ? ioBlock.frame->GetDefaultTable() : GetTableProxyOfDatabase(ioBlock.frame->GetDatabase(), number);
		}
	}
	return ioBlock.frame->GetDefaultTable();
}

sLONG FormatOfCommand(int32_t inCommand)
{
	switch (inCommand) {
		case 84:
		case 86: return kIEFormatDIF;
		case 85:
		case 87: return kIEFormatSYLK;
		default: return kIEFormatText;
	}
}

// 84, 85, 167 (import) and 86, 87, 168 (export).
void RecordsPerFormat(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBQzTableProxy* table = GetLeadingTable(ioBlock, &next);
	if (!table) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool import = ioBlock.commandNumber == 84 || ioBlock.commandNumber == 85 || ioBlock.commandNumber == 167;
	VRefPtr<VFile> file;
	if (!GetParamFile(ioBlock, next, import, file)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VString usedPath;
	sLONG format = FormatOfCommand(ioBlock.commandNumber);
	bool ok = import ? ImportTableFromFile(context, file.Get(), table, format, usedPath) : ExportTableToFile(context, file.Get(), table, format, usedPath);
	SetLastDocumentPath(ioBlock, usedPath);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// 1065 (every table) and 1064 (a table's selection): folder; count; size in kilobytes; flags.
void DataExportToFolder(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	std::vector<VDBQzTableProxy*> tables;
	if (ioBlock.commandNumber == 1064) {
		VDBQzTableProxy* table = GetLeadingTable(ioBlock, &next);
		if (table)
			tables.push_back(table);
	} else if (VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr) {
		// The data file's tables: not those of the structure's own records.
		for (sWORD t = database->GetNextTableNumber(0); t != 0; t = database->GetNextTableNumber(t)) {
			VDBQzTableProxy* table = database->GetTableProxy(t);
			CDBQzTable* engine = table ? table->GetEngineTable() : nullptr;
			if (engine && engine->GetSpecialKind() == DBT_REGULAR)
				tables.push_back(table);
		}
	}
	VString text;
	(void)GetParamString(ioBlock, next, text);
	int32_t count = kDefaultFolderCount;
	int32_t kilobytes = 0;
	int32_t flags = 0;
	(void)GetOptionalParamLong(ioBlock, next + 1, count);
	(void)GetOptionalParamLong(ioBlock, next + 2, kilobytes);
	(void)GetOptionalParamLong(ioBlock, next + 3, flags);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (text.IsEmpty()) {
		// The folder dialog is the import/export editor's: refused until it is built.
		ReportIEError(context, 11, VE_OK, VString());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VFilePath folder;
	if (ResolveFileOrFolder(ioBlock, text, folder) != kPathIsFolder) {
		ThrowErrorWithPath(ioBlock, kMessageNotFound, kErrorFolderNotFound, text);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	SetLastDocumentPath(ioBlock, folder.GetPath());
	std::string path = folder.GetNativePath();
	if (path.size() > 1 && path.back() == '/')
		path.pop_back();
	uLONG8 bytes = kilobytes > 0 ? uLONG8(kilobytes) * 1024 : 0;
	bool ok = !tables.empty() && ExportTablesToFolder(context, path, tables, ioBlock.commandNumber == 1065, count, bytes);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

} // namespace

const CommandRow kImportExportRows[] = {
	{ 666, &RecordsWithSettings, 0 },
	{ 665, &RecordsWithSettings, 0 },
	{ 881, &RecordsWithSettings, 0 },
	{ 880, &RecordsWithSettings, 0 },
	{ 84, &RecordsPerFormat, 0 },
	{ 85, &RecordsPerFormat, 0 },
	{ 167, &RecordsPerFormat, 0 },
	{ 86, &RecordsPerFormat, 0 },
	{ 87, &RecordsPerFormat, 0 },
	{ 168, &RecordsPerFormat, 0 },
	{ 1065, &DataExportToFolder, 0 },
	{ 1064, &DataExportToFolder, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ImportExportCommands, kImportExportRows);
