#include "importexport/editor/ImportExportRuns.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext.h"
#include "database/application/FormServices.h"
#include "database/application/VFilterManager.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/entry/FormInputRuns.h"
#include "importexport/editor/ImportExportDelegate.h"
#include "importexport/editor/ImportExportEditor.h"
#include "importexport/engine/CODBC_IE.h"
#include "importexport/engine/IE.h"
#include "importexport/engine/IE_Records.h"
#include "importexport/engine/ODBC_IE_Settings.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "sql/commands/ODBCCommands.h"
#include "sql/odbc/SQLConnectDelegate.h"
#include "sql/odbc/VODBCConnection.h"

#include <filesystem>
#include <memory>

using namespace ulmo;

namespace {

// The file the user chooses to read (any kind); empty when cancelled.
std::string AskImportFile()
{
	std::vector<VFilePath> paths;
	if (!RunFileDialog(nullptr, VString(), VString(), VString(), 0, paths, nullptr) || paths.empty())
		return std::string();
	return paths.front().GetPath().ToUTF8();
}

bool RefuseDialog(VDBLanguageContext* inContext)
{
	return ReportIEError(inContext, 0, VE_OK, VString("the import/export dialog is not available: give the file and the settings"));
}

std::string PathOf(const VFile* inFile)
{
	VString path;
	if (inFile)
		inFile->GetPath(path);
	return path.ToUTF8();
}

// The process's text delimiters: the field delimiter, the record delimiter and its platform
// (automatic for CR, 3 for LF, custom for any other).
void TakeLanguageDelimiters(VDBLanguageContext* inContext, IE_Settings& ioSettings)
{
	int16_t field = 9;
	int16_t record = 13;
	if (inContext)
		inContext->GetTextDelimiters(&field, &record);
	ioSettings.fFieldDelimiter = field > 0 ? std::string(1, char(field)) : std::string();
	ioSettings.fRecordDelimiter = record > 0 ? std::string(1, char(record)) : std::string();
	if (record != 13)
		ioSettings.fPlatform = record == 10 ? 3 : 4;
}

// The bag's settings: the options, the text delimiters of the process when the bag has none
// for a text format.
void ReadBag(VDBLanguageContext* inContext, IE_Settings& ioSettings, const VValueBag& inBag)
{
	(void)ioSettings.ReadFromBag(inBag);
	if (!inBag.GetUniqueElement("text_settings") && (ioSettings.fFormat == kIEFormatText || ioSettings.fFormat == kIEFormatFixedText)) {
		sLONG platform = ioSettings.fPlatform;
		TakeLanguageDelimiters(inContext, ioSettings);
		if (platform != 0)
			ioSettings.fPlatform = platform;
	}
}

void WriteBack(const IE_Settings& inSettings, VValueBag* ioBag)
{
	if (!ioBag)
		return;
	ioBag->Destroy();
	inSettings.WriteToBag(*ioBag);
}

// The records an export editor counts: those of the settings' table as they stand (the
// table, and whether all records go, change in the editor).
class EditorRecordCount : public IE_RecordSource {
public:
	EditorRecordCount(VDBLanguageContext* inContext, const IE_Settings& inSettings)
		: fContext(inContext)
		, fSettings(inSettings)
	{
	}
	sLONG CountRecords() override
	{
		std::unique_ptr<IE_TableRecords> records = OpenRecords();
		return records ? records->CountRecords() : 0;
	}
	// The preview's rows.
	sLONG LoadRecordBlock(IE_FieldList& ioItems, sLONG inFirst, sLONG inCount) override
	{
		std::unique_ptr<IE_TableRecords> records = OpenRecords();
		if (!records || records->CountRecords() <= inFirst)
			return kIEPastEnd;
		return records->LoadRecordBlock(ioItems, inFirst, inCount);
	}
	bool WriteBlock(IE_FieldList& /*ioItems*/, sLONG /*inCount*/) override { return false; }

private:
	std::unique_ptr<IE_TableRecords> OpenRecords() const
	{
		VDBQzTableProxy* table = fSettings.fTable > 0 ? GetTableProxyOfDatabase(fContext->GetDatabase(), fSettings.fTable) : nullptr;
		if (!table)
			return nullptr;
		auto records = std::make_unique<IE_TableRecords>(fContext, table);
		if (!records->IsReady())
			return nullptr;
		records->SetAllRecords(fSettings.fAllRecords);
		return records;
	}

	VDBLanguageContext* fContext;
	const IE_Settings& fSettings;
};

// The forms of the database's tables the editors take rows from, their objects read from the
// form loaded in the run's context.
class EditorForms : public IE_EditorForms {
public:
	EditorForms(VDBLanguageContext* inContext, const IE_Structure& inStructure)
		: fContext(inContext)
		, fStructure(inStructure)
	{
	}
	std::vector<VString> ListForms(sWORD inTable) override
	{
		// The table's own forms, then the project's forms of the table.
		std::vector<VString> names;
		VQzDatabase* database = fContext->GetDatabase();
		VDBQzTableProxy* table = database ? GetTableProxyOfDatabase(database, inTable) : nullptr;
		for (IFormList* list : { database ? database->GetTableFormList(inTable) : nullptr, database ? database->GetProjectFormList() : nullptr }) {
			for (const VFormInfo& form : list ? list->GetForms() : std::vector<VFormInfo>()) {
				if (!form.IsListed() || (list == database->GetProjectFormList() && form.fTable != table))
					continue;
				VString name;
				form.GetName(name);
				names.push_back(name);
			}
		}
		return names;
	}
	std::vector<IE_FormObject> ListFormObjects(sWORD inTable, const VString& inForm) override
	{
		VQzDatabase* database = fContext->GetDatabase();
		VDBQzTableProxy* table = database ? GetTableProxyOfDatabase(database, inTable) : nullptr;
		VFormInfo info;
		if (!table || inForm.IsEmpty() || !database->FindFormInfo(table, inForm, info))
			return {};
		VFormContext form(database, fContext, table, false);
		(void)form.LoadForm(info, VString(), true, true, 0);
		return form.HasForm() ? ::ListFormObjects(form, fStructure) : std::vector<IE_FormObject>();
	}

	std::vector<VString> ListNamedFormats() override
	{
		std::vector<VString> names;
		VQzDatabase* database = fContext->GetDatabase();
		VRefPtr<VFilterManager_resource> formats = database ? database->RetainFilterManager() : VRefPtr<VFilterManager_resource>();
		VFilterMap all;
		if (formats)
			formats->CopyFiltersTo(all);
		for (const auto& [id, filter] : all)
			if (filter && !filter->GetName().IsEmpty())
				names.push_back(filter->GetName());
		return names;
	}

private:
	VDBLanguageContext* fContext;
	const IE_Structure& fStructure;
};

// Runs inBody inside a transaction of the process's engine context (one of its own when none
// is open, so that the records go in as one batch). The records a run saved stay, also when
// it stops or fails after them: only a failed commit takes them back.
template <typename Body>
bool InImportTransaction(VDBLanguageContext* inContext, Body&& inBody)
{
	VDBBaseContext* contexts = inContext ? inContext->GetBaseContext() : nullptr;
	CDBQzBaseContext* engine = contexts ? contexts->GetEngineContext() : nullptr;
	if (!engine)
		return false;
	bool own = engine->GetTransactionLevel() == 0;
	if (own) {
		if (VError err = engine->StartTransaction(); err != VE_OK) {
			vThrowError(err);
			return false;
		}
	}
	bool ok = inBody();
	if (own) {
		if (VError err = engine->ValidateTransaction(); err != VE_OK) {
			(void)engine->CancelTransaction();
			vThrowError(err);
			ok = false;
		}
	}
	return ok;
}

// Whether the records of the settings' table can be reached; reported when not.
bool IsTableReady(VDBLanguageContext* inContext, const IE_TableRecords& inRecords)
{
	return inRecords.IsReady() || ReportIEError(inContext, 0, VE_OK, VString("the settings name no table of the database"));
}

// The form a run over a file goes through, loaded with its methods: the settings' form of the
// table by name, else with inCurrent the output form (export) or input form (import) the
// process set for the table; null without one.
std::unique_ptr<VFormContext> MakeFormContext(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const IE_Settings& inSettings, bool inCurrent)
{
	VQzDatabase* database = inContext->GetDatabase();
	VFormInfo form;
	bool found = false;
	if (!inSettings.fFormName.IsEmpty()) {
		found = database->FindFormInfo(inTable, inSettings.fFormName, form);
	} else if (inCurrent) {
		VDBBaseContext* contexts = inContext->GetBaseContext();
		VDBTableContext* table = contexts ? contexts->GetTableContext(inTable, true) : nullptr;
		sLONG id = table ? (inSettings.IsImport() ? table->GetInputFormID() : table->GetOutputFormID()) : 0;
		VString path;
		sWORD number = 0;
		found = id != 0 && (GetFormFileOfDesignation(id, path) ? database->FindFormInfo(inTable, path, form) : database->GetFormInfoByID(id, form, &number));
	}
	if (!found)
		return nullptr;
	auto loaded = std::make_unique<VFormContext>(database, inContext, inTable, false);
	(void)loaded->LoadForm(form, VString(), true, true, 0);
	return loaded->HasForm() ? std::move(loaded) : nullptr;
}

// An export of the settings' table through the engine (none: the engine of the settings'
// format over their file, and the settings' form, or with inCurrentForm the table's output
// form, giving the items and running for each record); every field a column carries when no
// item is given.
bool RunExport(VDBLanguageContext* inContext, IE_Settings& ioSettings, IE* inEngine, CDBQzSelection* inSelection = nullptr, bool inCurrentForm = false)
{
	VDBQzTableProxy* table = GetTableProxyOfDatabase(inContext->GetDatabase(), ioSettings.fTable);
	IE_TableRecords records(inContext, table);
	if (!IsTableReady(inContext, records))
		return false;
	std::unique_ptr<VFormContext> form = inEngine ? nullptr : MakeFormContext(inContext, table, ioSettings, inCurrentForm);
	if (form) {
		ioSettings.BuildExportItemsFromForm(ListFormObjects(*form, *ioSettings.GetStructure()));
		records.SetForm(form.get());
	}
	if (ioSettings.GetExportItems().empty())
		ioSettings.BuildDefaultExportItems();
	if (!inEngine && !ioSettings.PrepareExport())
		return ReportIEError(inContext, 0, VE_OK, VString("records are not exported in this format"));
	records.SetAllRecords(ioSettings.fAllRecords);
	if (inSelection)
		records.SetSelection(inSelection);
	if (records.CountRecords() == 0) {
		if (records.ShouldStop())
			return false;
		AlertIEMessage(inContext, 1);
		return true;
	}
	return (inEngine ? *inEngine : *ioSettings.GetEngine()).Export(records);
}

// An import of the engine's source into the settings' table, or into a table made of its
// columns with create_table. The columns go to the bag's "field" elements when it has some,
// else to the objects of the form a file's import goes through (the settings' one, or with
// inCurrentForm the table's input form), else to the table's fields in order.
bool RunImport(VDBLanguageContext* inContext, IE_Settings& ioSettings, IE& ioEngine, const VValueBag* inBag, bool inCurrentForm = false)
{
	if (ioSettings.fCreateTable && !ioEngine.CreateTableFromItems())
		return false;
	VDBQzTableProxy* table = GetTableProxyOfDatabase(inContext->GetDatabase(), ioSettings.fTable);
	IE_TableRecords records(inContext, table);
	if (!IsTableReady(inContext, records))
		return false;
	std::unique_ptr<VFormContext> form = ioEngine.GetFormat() == kIEFormatODBC ? nullptr : MakeFormContext(inContext, table, ioSettings, inCurrentForm);
	if (form)
		records.SetForm(form.get());
	if (!ioSettings.fCreateTable) {
		if (inBag && inBag->GetElementsCount("field") > 0)
			ioSettings.ReadImportItems(*inBag);
		else if (form)
			ioSettings.MapImportItemsFromForm(ListFormObjects(*form, *ioSettings.GetStructure()));
		else
			ioSettings.MapImportItemsByOrder();
		if (ioSettings.fImportMode == kIEImportReplace && !records.DeleteAllRecords())
			return false;
		if (ioSettings.fImportMode == kIEImportUpdate)
			(void)records.ChooseUpdateKey(ioSettings.GetImportItems());
	}
	bool ok = InImportTransaction(inContext, [&] { return ioEngine.Import(records); });
	// What was imported is the selection, the whole file or up to a stop.
	records.SelectImportedRecords();
	if (ioSettings.fRebuildIndexes)
		records.BringIndexesUpToDate();
	return ok;
}

// A run over a table of a data source: its settings with the connection and the engine.
struct ODBCRun {
	ODBCRun(VDBLanguageContext* inContext, bool inImport)
		: fStructure(inContext ? inContext->GetDatabase() : nullptr)
		, fSettings(inImport, inContext, &fStructure)
	{
	}
	// The settings read from the bag and the connection made; false, reported, when either
	// cannot be (not when the user cancelled the login).
	bool Prepare(VDBLanguageContext* inContext, const VString& inSource, VValueBag* ioSettings, bool inShowDialog)
	{
		// The editor chooses the table; without it the settings name it.
		if (!inContext || (!inShowDialog && !ioSettings))
			return RefuseDialog(inContext);
		if (ioSettings)
			(void)fSettings.ReadFromBag(*ioSettings);
		fSettings.fFormat = kIEFormatODBC;
		if (fSettings.fTableName.IsEmpty() && !inShowDialog)
			return ReportIEError(inContext, 0, VE_OK, VString("the settings name no table of the data source (table_name)"));
		// No source named: the process's connection, else the user's choice.
		const bool connected = inSource.IsEmpty() ? (fSettings.IsImport() ? fSettings.ChooseImportSource(nullptr) : fSettings.PrepareExport())
											  : (fSettings.IsImport() ? fSettings.ConnectForImport(inSource) : fSettings.ConnectForExport(inSource));
		if (!connected)
			return false;
		fConnection = fSettings.GetConnection();
		fEngine = fSettings.GetODBCEngine();
		return true;
	}

	IE_DatabaseStructure fStructure;
	ODBC_IE_Settings fSettings;
	VODBCConnection* fConnection = nullptr;
	CODBC_IE* fEngine = nullptr;
};

// The quick import or export of one table: the file given in the format given, with the
// process's delimiters and no encoding (UTF-8 in Unicode mode, else the Mac set through the
// process's filter tables); the format asked for, and no other, reads a file.
bool RunQuickTable(VDBLanguageContext* inContext, const VFile* inFile, VDBQzTableProxy* inTable, sLONG inFormat, bool inImport, VString& outPath)
{
	outPath.Clear();
	if (!inContext || !inTable)
		return false;
	if (!inFile && inImport)
		return RefuseDialog(inContext);
	IE_DatabaseStructure structure(inContext->GetDatabase());
	IE_Settings settings(GetTableNumber(inTable), inImport, inContext, &structure);
	settings.fEncoding.Clear();
	settings.fFormat = inFormat;
	TakeLanguageDelimiters(inContext, settings);
	// An export without a file asks the user for one; none chosen, nothing is written.
	if (inFile)
		settings.SetFilePath(PathOf(inFile));
	else if (!settings.ChooseExportFileForFormat(nullptr))
		return false;
	if (inImport) {
		std::error_code ec;
		if (!std::filesystem::is_regular_file(settings.GetFilePath(), ec) || !settings.SetFileAndFormat(settings.GetFilePath(), inFormat) ||
			settings.GetEngine()->OpenInput() != kIEOK)
			return ReportIEError(inContext, 6, VE_OK, VString(settings.GetFilePath().c_str()));
		(void)settings.GetEngine()->Analyze();
	}
	if (!(inImport ? RunImport(inContext, settings, *settings.GetEngine(), nullptr, true) : RunExport(inContext, settings, nullptr, nullptr, true)))
		return false;
	outPath = VString(settings.GetFilePath().c_str());
	return true;
}

} // namespace

bool ExportToFile(VDBLanguageContext* inContext, const VFile* inFile, sWORD inTable, VValueBag* ioSettings, bool inShowDialog, VString& outPath)
{
	outPath.Clear();
	if (!inContext)
		return RefuseDialog(inContext);
	IE_DatabaseStructure structure(inContext->GetDatabase());
	IE_Settings settings(inTable, false, inContext, &structure);
	TakeLanguageDelimiters(inContext, settings);
	if (ioSettings) {
		if (inShowDialog)
			CompleteEmptySettingsBag(inContext, *ioSettings);
		ReadBag(inContext, settings, *ioSettings);
		if (inTable != 0)
			settings.SetTable(inTable);
		settings.ReadExportItems(*ioSettings);
	}
	if (inFile)
		settings.SetFilePath(PathOf(inFile));
	if (inShowDialog) {
		(void)settings.PrepareExport();
		EditorRecordCount count(inContext, settings);
		EditorForms forms(inContext, structure);
		if (!RunExportDialog(inContext, true, settings, !settings.GetExportItems().empty(), &count, &forms))
			return false;
		WriteBack(settings, ioSettings);
		// Accepted without a file: the user names one, or nothing is written.
		if (settings.GetFilePath().empty() && !settings.ChooseExportFileForFormat(nullptr))
			return false;
	}
	if (settings.GetFilePath().empty())
		return RefuseDialog(inContext);
	if (!RunExport(inContext, settings, nullptr))
		return false;
	WriteBack(settings, ioSettings);
	outPath = VString(settings.GetFilePath().c_str());
	return true;
}

bool ImportFromFile(VDBLanguageContext* inContext, const VFile* inFile, VValueBag* ioSettings, bool inShowDialog, VString& outPath)
{
	outPath.Clear();
	if (!inContext)
		return RefuseDialog(inContext);
	IE_DatabaseStructure structure(inContext->GetDatabase());
	IE_Settings settings(0, true, inContext, &structure);
	TakeLanguageDelimiters(inContext, settings);
	if (ioSettings) {
		if (inShowDialog)
			CompleteEmptySettingsBag(inContext, *ioSettings);
		ReadBag(inContext, settings, *ioSettings);
	}
	if (inFile)
		settings.SetFilePath(PathOf(inFile));
	else if (inShowDialog && settings.GetFilePath().empty() && (settings.SetFilePath(AskImportFile()), settings.GetFilePath().empty()))
		return false; // the choice of the file cancelled
	// The settings' format first when the bag names one, else the first that accepts the file.
	if (!settings.SetImportFile(settings.GetFilePath(), true, ioSettings && ioSettings->AttributeExists("format")))
		return false;
	(void)settings.GetEngine()->Analyze();
	VRefPtr<VValueBag> edited;
	if (inShowDialog) {
		const bool rowsFromSettings = ioSettings && ioSettings->GetElementsCount("field") > 0;
		if (rowsFromSettings)
			settings.ReadImportItems(*ioSettings);
		settings.GetEngine()->ResolveCharSet();
		EditorForms forms(inContext, structure);
		if (!RunImportDialog(inContext, true, settings, rowsFromSettings, &forms))
			return false;
		if (!settings.GetEngine())
			return ReportIEError(inContext, 6, VE_OK, VString(settings.GetFilePath().c_str()));
		// The run takes the columns as the editor left them.
		edited = VRefPtr<VValueBag>(new VValueBag, false);
		settings.WriteToBag(*edited);
	}
	if (!RunImport(inContext, settings, *settings.GetEngine(), edited ? edited.Get() : ioSettings))
		return false;
	WriteBack(settings, ioSettings);
	outPath = VString(settings.GetFilePath().c_str());
	return true;
}

bool ExportToODBC(VDBLanguageContext* inContext, const VString& inSource, VValueBag* ioSettings, bool inShowDialog, VString& outPath)
{
	outPath.Clear();
	ODBCRun run(inContext, false);
	if (!run.Prepare(inContext, inSource, ioSettings, inShowDialog))
		return false;
	IE_Settings& settings = run.fSettings;
	if (ioSettings)
		settings.ReadExportItems(*ioSettings);
	if (inShowDialog) {
		EditorRecordCount count(inContext, settings);
		if (!RunODBCExportDialog(inContext, true, settings, !settings.GetExportItems().empty(), &count, run.fEngine, run.fConnection))
			return false;
		if (settings.fTableName.IsEmpty())
			return ReportIEError(inContext, 0, VE_OK, VString("no table of the data source was chosen"));
		WriteBack(settings, ioSettings);
	}
	if (!run.fSettings.UseODBCTableForExport(settings.fTableName) || !RunExport(inContext, run.fSettings, run.fEngine))
		return false;
	run.fEngine->GetConnectionString(outPath);
	return true;
}

bool ImportFromODBC(VDBLanguageContext* inContext, const VString& inSource, VValueBag* ioSettings, bool inShowDialog, VString& outPath)
{
	outPath.Clear();
	ODBCRun run(inContext, true);
	if (!run.Prepare(inContext, inSource, ioSettings, inShowDialog))
		return false;
	IE_Settings& settings = run.fSettings;
	CODBC_IE& engine = *run.fEngine;
	VRefPtr<VValueBag> edited;
	if (inShowDialog) {
		// The table the settings name read first, its columns given the bag's fields.
		const bool rowsFromSettings = !settings.fTableName.IsEmpty() && engine.OpenInput() == kIEOK && engine.Analyze() == kIEOK && ioSettings && ioSettings->GetElementsCount("field") > 0;
		if (rowsFromSettings)
			settings.ReadImportItems(*ioSettings);
		if (!RunODBCImportDialog(inContext, true, settings, rowsFromSettings, &engine, run.fConnection))
			return false;
		if (settings.fTableName.IsEmpty())
			return ReportIEError(inContext, 0, VE_OK, VString("no table of the data source was chosen"));
		edited = VRefPtr<VValueBag>(new VValueBag, false);
		settings.WriteToBag(*edited);
		WriteBack(settings, ioSettings);
	}
	if (!run.fSettings.UseODBCTableForImport(settings.fTableName))
		return false;
	if (!RunImport(inContext, settings, engine, edited ? edited.Get() : ioSettings))
		return false;
	engine.GetConnectionString(outPath);
	return true;
}

VValueBag* ReadSettingsFile(const VFile* inFile, VDBLanguageContext* inContext)
{
	VMemoryBuffer<> content;
	if (!inFile || inFile->GetContent(content) != VE_OK)
		return nullptr;
	return ReadSettingsBag(inContext, content.GetDataPtr(), content.GetDataSize());
}

bool ExportTableToFile(VDBLanguageContext* inContext, const VFile* inFile, VDBQzTableProxy* inTable, sLONG inFormat, VString& outPath)
{
	return RunQuickTable(inContext, inFile, inTable, inFormat, false, outPath);
}

bool ImportTableFromFile(VDBLanguageContext* inContext, const VFile* inFile, VDBQzTableProxy* inTable, sLONG inFormat, VString& outPath)
{
	return RunQuickTable(inContext, inFile, inTable, inFormat, true, outPath);
}

bool ExportTablesToFolder(VDBLanguageContext* inContext, const std::string& inFolder, const std::vector<VDBQzTableProxy*>& inTables, bool inAllRecords, sLONG inCount, uLONG8 inMaxBytes)
{
	if (!inContext)
		return false;
	size_t perFile = size_t(inCount > 0 ? inCount : 200);
	IE_DatabaseStructure structure(inContext->GetDatabase());
	for (VDBQzTableProxy* table : inTables) {
		IE_TableRecords all(inContext, table);
		if (!all.IsReady())
			return false;
		all.SetAllRecords(inAllRecords);
		if (all.CountRecords() == 0 && all.ShouldStop())
			return false;
		const std::vector<sLONG>& numbers = all.GetSelection()->GetRecordNumbers();
		CDBQzTable* engine = table->GetEngineTable();
		size_t next = 0;
		sLONG sequence = 0;
		while (next < numbers.size()) {
			VRefPtr<CDBQzSelection> part(engine->NewSelection(), false);
			for (size_t n = 0; n < perFile && next < numbers.size(); ++n)
				(void)part->AddRecord(numbers[next++], false);
			IE_Settings settings(GetTableNumber(table), false, inContext, &structure);
			settings.fFormat = kIEFormatOwnRecords;
			settings.SetFilePath(inFolder + "/" + std::to_string(engine->GetNumber()) + "_" + std::to_string(++sequence) + ".qzie");
			if (!RunExport(inContext, settings, nullptr, part.Get()))
				return false;
			// A file past the size asked for hands its last records to the next one.
			std::error_code ec;
			uLONG8 size = uLONG8(std::filesystem::file_size(settings.GetFilePath(), ec));
			if (inMaxBytes > 0 && size > inMaxBytes && part->GetCount() > 1) {
				sLONG keep = std::max<sLONG>(1, sLONG(uLONG8(part->GetCount()) * inMaxBytes / size));
				next -= size_t(part->GetCount() - keep);
				part->Truncate(keep);
				if (!RunExport(inContext, settings, nullptr, part.Get()))
					return false;
			}
		}
	}
	return true;
}

VString GetIEFormatName(sLONG inFormat)
{
	static const char* const kNames[] = { "text", "fixed-text", "DIFF", "SYLK", "DBF", "Qz", "XML", "ODBC" };
	return inFormat >= 0 && inFormat < sLONG(std::size(kNames)) ? VString(kNames[inFormat]) : VString();
}

bool ProbeImportFile(const std::string& inPath, IEProbe& outProbe)
{
	IE_Settings settings(0, true, nullptr, nullptr);
	settings.fFieldDelimiter = "\t";
	settings.fRecordDelimiter = "\r";
	settings.SetFilePath(inPath);
	std::error_code ec;
	if (!std::filesystem::is_regular_file(inPath, ec) || !settings.CreateImportEngineByContent())
		return false;
	IE& engine = *settings.GetEngine();
	(void)engine.Analyze();
	outProbe.fFormat = engine.GetFormat();
	outProbe.fRecords = engine.GetRecordCount();
	outProbe.fFirstLine = settings.fFirstImportedLine;
	for (const auto& item : settings.GetImportItems())
		outProbe.fColumns.emplace_back(item->GetTitle(), item->GetKind());
	return true;
}
