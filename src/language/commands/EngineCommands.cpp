// The engine's objects from the language: datastores (language objects over an engine base,
// opened from a model and a data file, or the application's own), entity selections (language
// objects over a copy of a table's selection), descriptions of the engine's bases, tables and
// contexts, and the engine manager's cache settings. The figures are SQLite's; every command
// word is one of a closed list (docs/engine-commands.md). Remote datastores wait for the
// client/server layer: asking for one answers nothing.

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/RemoteDatastores.h"
#include "database/application/ServerRequests.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/commands/TextCommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kUseLoadsRelated = 0x03;

VString TextOf(const std::string& inUTF8)
{
	return VString(inUTF8.c_str());
}

// --- Datastores

// A datastore: an engine base (the application's own, or one opened from files) and its name.
class VDatastoreObject : public IJSONObject {
public:
	// inConnection, for a datastore another server serves, keeps the connection its base
	// works through: released once the base is closed.
	VDatastoreObject(CDBQzDatabase* inBase, bool inOwnsBase, IRefCountable* inConnection = nullptr)
		: fBase(inBase)
		, fOwnsBase(inOwnsBase)
		, fConnection(inConnection)
	{}
	~VDatastoreObject() override
	{
		if (fOwnsBase && fBase)
			fBase->Close();
		fBase = nullptr;
		fConnection = nullptr;
	}
	CDBQzDatabase* GetBase() const { return fBase.Get(); }
	const VString& GetName() const { return fName; }
	void SetName(const VString& inName) { fName = inName; }

	bool IJSON_IsEmpty(const VJSONObject&) const override { return false; }
	VString IJSON_GetClassName(const VJSONObject&) const override { return VString("Datastore"); }

private:
	VRefPtr<CDBQzDatabase> fBase;
	bool fOwnsBase;
	VRefPtr<IRefCountable> fConnection;
	VString fName;
};

// The language object of a datastore: it holds the datastore, and tells its name, files and
// mode as its properties.
VJSONObject* WrapDatastore(VDatastoreObject* inDatastore)
{
	VJSONObject* object = new VJSONObject(inDatastore);
	CDBQzDatabase* base = inDatastore->GetBase();
	object->SetPropertyAsString(VString("name"), inDatastore->GetName());
	object->SetPropertyAsString(VString("modelPath"), TextOf(base->GetStructurePath()));
	object->SetPropertyAsString(VString("dataPath"), TextOf(base->GetDataPath()));
	object->SetPropertyAsBool(VString("readOnly"), base->IsReadOnly());
	return object;
}

// The datastores registered by name with each application database, in registration order.
struct DatastoreRegistry {
	std::mutex fMutex;
	std::map<const VQzDatabase*, std::vector<VRefPtr<VDatastoreObject>>> fByDatabase;
};

DatastoreRegistry& GetDatastoreRegistry()
{
	static DatastoreRegistry* sRegistry = new DatastoreRegistry; // used until the program ends
	return *sRegistry;
}

VRefPtr<VDatastoreObject> FindDatastore(const VQzDatabase* inDatabase, const VString& inName)
{
	DatastoreRegistry& registry = GetDatastoreRegistry();
	std::lock_guard<std::mutex> lock(registry.fMutex);
	auto found = registry.fByDatabase.find(inDatabase);
	if (found != registry.fByDatabase.end()) {
		for (const auto& datastore : found->second) {
			if (datastore->GetName().EqualToString(inName, true))
				return datastore;
		}
	}
	return VRefPtr<VDatastoreObject>();
}

void RegisterDatastore(const VQzDatabase* inDatabase, VDatastoreObject* inDatastore)
{
	DatastoreRegistry& registry = GetDatastoreRegistry();
	std::lock_guard<std::mutex> lock(registry.fMutex);
	registry.fByDatabase[inDatabase].push_back(VRefPtr<VDatastoreObject>(inDatastore));
}

std::vector<VString> DatastoreNames(const VQzDatabase* inDatabase)
{
	DatastoreRegistry& registry = GetDatastoreRegistry();
	std::lock_guard<std::mutex> lock(registry.fMutex);
	std::vector<VString> names;
	auto found = registry.fByDatabase.find(inDatabase);
	if (found != registry.fByDatabase.end()) {
		for (const auto& datastore : found->second)
			names.push_back(datastore->GetName());
	}
	return names;
}

// Opens the model file and then the data file (made when missing); null with the engine's
// error raised.
CDBQzDatabase* OpenLocalDatastoreBase(const std::string& inModel, const std::string& inData, bool inReadOnly)
{
	CDBQzDatabase* base = nullptr;
	VError err = CDBQzDatabase::OpenStructure(inModel, 0, !inReadOnly, &base);
	VRefPtr<CDBQzDatabase> kept(base, false);
	if (err == VE_OK) {
		std::error_code ec;
		if (std::filesystem::exists(inData, ec))
			err = base->OpenDataFile(inData, 0, !inReadOnly);
		else
			err = inReadOnly ? VE_DBQZ_READ_ONLY : base->CreateDataFile(inData, 0, std::string());
	}
	if (err != VE_OK) {
		if (kept)
			kept->Close();
		vThrowError(err);
		return nullptr;
	}
	return kept.Forget();
}

// "_Qz_Open datastore" (1452): connection object; optional local name.
void DatastoreConnect(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	if (!database)
		return;
	VString name;
	(void)GetParamStringIfText(ioBlock, 2, name);
	if (!name.IsEmpty()) {
		if (VRefPtr<VDatastoreObject> known = FindDatastore(database, name)) {
			VRefPtr<VJSONObject> object(WrapDatastore(known.Get()), false);
			SetResultObject(ioBlock, object.Get());
			return;
		}
	}
	VRefPtr<VJSONObject> connection(GetParamObject(ioBlock, 1, true), false);
	if (!connection)
		return;
	VString type;
	(void)connection->GetPropertyAsString(VString("type"), type);
	if (type != VString("Qz")) {
		// Another server's: the connection object travels whole, its type named as a local one.
		VRefPtr<VJSONObject> request(new VJSONObject, false);
		request->SetProperty(VString("connection"), VJSONValue(connection.Get()));
		request->SetPropertyAsString(VString("type"), type == VString("Qz Server") ? VString("Qz") : type);
		VRefPtr<CDBQzDatabase> base;
		VRefPtr<IRefCountable> kept;
		if (VError err = RemoteDatastoreOpenerSlot().Get().OpenRemoteDatastore(*request, name, base, kept); err != VE_OK || !base) {
			if (err != VE_OK && err != VE_UNIMPLEMENTED)
				vThrowError(err);
			return;
		}
		VRefPtr<VDatastoreObject> datastore(new VDatastoreObject(base.Get(), true, kept.Get()), false);
		if (!name.IsEmpty()) {
			datastore->SetName(name);
			RegisterDatastore(database, datastore.Get());
		}
		VRefPtr<VJSONObject> object(WrapDatastore(datastore.Get()), false);
		SetResultObject(ioBlock, object.Get());
		return;
	}
	VString dataPath;
	VString modelPath;
	(void)connection->GetPropertyAsString(VString("dataPath"), dataPath);
	(void)connection->GetPropertyAsString(VString("modelPath"), modelPath);
	if (dataPath.IsEmpty() || modelPath.IsEmpty())
		return;
	bool readOnly = false;
	(void)connection->GetPropertyAsBool(VString("readOnly"), readOnly);
	VRefPtr<CDBQzDatabase> base(OpenLocalDatastoreBase(modelPath.ToUTF8(), dataPath.ToUTF8(), readOnly), false);
	if (!base)
		return;
	VRefPtr<VDatastoreObject> datastore(new VDatastoreObject(base.Get(), true), false);
	if (!name.IsEmpty()) {
		datastore->SetName(name);
		RegisterDatastore(database, datastore.Get());
	}
	VRefPtr<VJSONObject> object(WrapDatastore(datastore.Get()), false);
	SetResultObject(ioBlock, object.Get());
}

// 1482: the datastore of that name; without a name the application's own.
void DatastoreGet(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	if (!database)
		return;
	VString name;
	(void)GetParamStringIfText(ioBlock, 1, name);
	VRefPtr<VDatastoreObject> datastore;
	if (!name.IsEmpty())
		datastore = FindDatastore(database, name);
	else if (database->GetEngineDatabase())
		datastore = VRefPtr<VDatastoreObject>(new VDatastoreObject(database->GetEngineDatabase(), false), false);
	if (!datastore)
		return;
	VRefPtr<VJSONObject> object(WrapDatastore(datastore.Get()), false);
	SetResultObject(ioBlock, object.Get());
}


// 1125: the names of the datastores registered with the application database.
void DatastoreNamesGet(CommandCallBlock& ioBlock)
{
	SetParamTextArray(ioBlock, 1, DatastoreNames(GetCommandApplicationDatabase(ioBlock)));
}

// --- The engine manager's cache

CDBQzDatabase* CommandBase(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	return database ? database->GetEngineDatabase() : nullptr;
}

// A real as an unsigned count: negative or not a number gives 0, too large or infinite the
// largest count.
uLONG8 ClampToUnsigned(double inValue)
{
	if (!(inValue > 0))
		return 0;
	if (inValue >= 9.2e18)
		return uLONG8(std::numeric_limits<sLONG8>::max());
	return uLONG8(inValue);
}

// 1432: the bytes SQLite's page cache may take.
void CacheSizeGet(CommandCallBlock& ioBlock)
{
	CDBQzDatabase* base = CommandBase(ioBlock);
	std::vector<std::pair<std::string, sLONG8>> figures;
	if (base) {
		if (VError err = base->GetCacheFigures(figures); err != VE_OK)
			vThrowError(err);
	}
	double size = 0;
	for (const auto& [name, value] : figures) {
		if (name == "cache_size")
			size = double(value);
	}
	SetResultReal(ioBlock, size);
}

// 1399: the cache size in bytes; then the bytes written to the log before it is folded into
// the data file (a tenth of the cache without parameter 2).
void CacheSizeSet(CommandCallBlock& ioBlock)
{
	CDBQzDatabase* base = CommandBase(ioBlock);
	uLONG8 size = ClampToUnsigned(GetParamReal(ioBlock, 1));
	double second = 0;
	uLONG8 threshold = GetOptionalParamReal(ioBlock, 2, second) ? ClampToUnsigned(second) : size / 10;
	if (!base)
		return;
	uLONG8 obtained = 0;
	VError err = base->SetCacheSize(size, false, &obtained);
	if (err == VE_OK)
		err = base->SetFlushThreshold(threshold);
	if (err != VE_OK)
		vThrowError(err);
}

// 297: the logs folded into the files; a number first sets the log threshold in bytes. A
// remote client has the server flush its files first.
void CacheFlush(CommandCallBlock& ioBlock)
{
	if (VQzDatabase* database = GetCommandApplicationDatabase(ioBlock); database && database->IsApplicationRemote()) {
		if (VRefPtr<VQzRequest> request(MakeServerRequest(GetCommandContext(ioBlock), kRequestFlushServerCache), false); request)
			request->Send();
	}
	CDBQzDatabase* base = CommandBase(ioBlock);
	if (!base)
		return;
	VError err = VE_OK;
	if (ioBlock.count >= 1 && !IsStarParam(ioBlock, 1)) {
		uLONG8 threshold = ClampToUnsigned(GetParamReal(ioBlock, 1));
		if (threshold > 0)
			err = base->SetFlushThreshold(threshold);
	}
	if (err == VE_OK)
		err = base->Flush();
	if (err != VE_OK)
		vThrowError(err);
}

// "Test Cache" (1398): the cache size in bytes a request of that many bytes obtains.
void TestCache(CommandCallBlock& ioBlock)
{
	sLONG wanted = GetParamLong(ioBlock, 1);
	uLONG8 minimum = CDBQzDatabase::GetMinimumCacheSize();
	uLONG8 obtained = std::max<uLONG8>(wanted > 0 ? uLONG8(wanted) : 0, minimum);
	SetResultLong(ioBlock, sLONG(std::min<uLONG8>(obtained, uLONG8(std::numeric_limits<sLONG>::max()))));
}

// 933: a word of the closed list; any other text is refused.
void EngineManagerCommand(CommandCallBlock& ioBlock)
{
	VString word;
	(void)GetParamString(ioBlock, 1, word);
	CDBQzDatabase* base = CommandBase(ioBlock);
	VError err = VE_OK;
	if (word == VString("flush"))
		err = base ? base->Flush() : VE_OK;
	else if (word == VString("optimize"))
		err = base ? base->OptimizeQueries() : VE_OK;
	else
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (err != VE_OK)
		vThrowError(err, word);
}

VJSONObject* NewBaseFigures(CDBQzDatabase& inBase, const VString& inName)
{
	VRefPtr<VJSONObject> figures(new VJSONObject, false);
	figures->SetPropertyAsString(VString("name"), inName);
	figures->SetPropertyFromDouble(VString("cacheSize"), Real(inBase.GetCacheSize()));
	std::vector<std::pair<std::string, sLONG8>> values;
	if (VError err = inBase.GetCacheFigures(values); err != VE_OK)
		vThrowError(err);
	for (const auto& [name, value] : values)
		figures->SetPropertyFromDouble(TextOf(name), Real(value));
	return figures.Forget();
}

// 1402: the cache figures of the application's base, or of every base with "dbFilter" "all".
void CacheStatisticsGet(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	VRefPtr<VJSONObject> options(ioBlock.count >= 1 ? GetParamObject(ioBlock, 1, true) : nullptr, false);
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	bool all = false;
	if (options) {
		VJSONValue dump = options->GetProperty(VString("dumpMem"));
		if (dump.IsObject())
			result->SetProperty(VString("dumpMem"), dump);
		else {
			VString filter;
			all = options->GetPropertyAsString(VString("dbFilter"), filter) && filter == VString("all");
		}
	}
	VRefPtr<VJSONArray> bases(new VJSONArray, false);
	if (base) {
		VRefPtr<VJSONObject> own(NewBaseFigures(*base, VString()), false);
		bases->Push(VJSONValue(own.Get()));
	}
	if (all) {
		DatastoreRegistry& registry = GetDatastoreRegistry();
		std::vector<VRefPtr<VDatastoreObject>> datastores;
		{
			std::lock_guard<std::mutex> lock(registry.fMutex);
			datastores = registry.fByDatabase[database];
		}
		for (const auto& datastore : datastores) {
			VRefPtr<VJSONObject> figures(NewBaseFigures(*datastore->GetBase(), datastore->GetName()), false);
			bases->Push(VJSONValue(figures.Get()));
		}
	}
	result->SetProperty(VString("bases"), VJSONValue(bases.Get()));
	SetResultObject(ioBlock, result.Get());
}

// "DBQz Objects" (1436): what the engine holds open for the application.
void EngineObjects(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	VRefPtr<VJSONArray> names(new VJSONArray, false);
	for (const VString& name : DatastoreNames(database))
		names->Push(VJSONValue(name));
	result->SetProperty(VString("datastores"), VJSONValue(names.Get()));
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	result->SetPropertyAsLong(VString("tables"), base ? sLONG(base->CountTables()) : 0);
	result->SetPropertyAsLong(VString("indexes"), base ? sLONG(base->GetIndexList().size()) : 0);
	result->SetPropertyAsLong(VString("relations"), base ? sLONG(base->GetRelationList().size()) : 0);
	SetResultObject(ioBlock, result.Get());
}

// --- Tables and descriptions

VDBQzTableProxy* GetTableArgument(CommandCallBlock& ioBlock, int32_t inNumber, bool inOptional, int32_t* outNext)
{
	*outNext = inNumber;
	if (!ioBlock.frame)
		return nullptr;
	if (inNumber <= ioBlock.count && ioBlock.params && ioBlock.params[inNumber - 1]) {
		const LanguageValue& cell = *ioBlock.params[inNumber - 1];
		if (IsReferenceCell(cell) && cell.fKind == kFieldReference && CellGet<int16_t>(&cell, kFieldReferenceFieldOffset) == 0) {
			*outNext = inNumber + 1;
			int16_t number = CellGet<int16_t>(&cell, kFieldReferenceTableOffset);
			return number == 0 ? ioBlock.frame->GetDefaultTable() : GetTableProxyOfDatabase(ioBlock.frame->GetDatabase(), number);
		}
	}
	return inOptional ? ioBlock.frame->GetDefaultTable() : nullptr;
}

VDBTableContext* TableContextOf(CommandCallBlock& ioBlock, VDBQzTableProxy* inTable)
{
	VDBBaseContext* base = ioBlock.frame ? ioBlock.frame->GetDatabaseContext() : nullptr;
	return inTable && base ? base->GetTableContext(inTable, true) : nullptr;
}

// An entity selection: a copy of a table's selection at the time it was made (its language
// object tells its "length" and "tableNumber").
class VEntitySelectionObject : public IJSONObject {
public:
	explicit VEntitySelectionObject(CDBQzSelection* inSelection, sWORD inTable)
		: fSelection(inSelection)
		, fTable(inTable)
	{}
	CDBQzSelection* GetSelection() const { return fSelection.Get(); }
	sWORD GetTableNumber() const { return fTable; }

	bool IJSON_IsEmpty(const VJSONObject&) const override { return false; }
	VString IJSON_GetClassName(const VJSONObject&) const override { return VString("EntitySelection"); }

private:
	VRefPtr<CDBQzSelection> fSelection;
	sWORD fTable;
};

// 1512: the table's current selection as an entity selection (empty without one).
void EntitySelectionCreate(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBQzTableProxy* proxy = GetTableArgument(ioBlock, 1, true, &next);
	VDBTableContext* context = TableContextOf(ioBlock, proxy);
	CDBQzTable* table = context ? context->GetEngineTable() : nullptr;
	if (!table)
		return;
	CDBQzSelection* current = context->GetCurrentSelection();
	ErrorOr<VRefPtr<CDBQzSelection>> made = current ? current->Clone() : VRefPtr<CDBQzSelection>(table->NewSelection(), false);
	if (made.IsError()) {
		vThrowError(made.GetError());
		return;
	}
	VRefPtr<CDBQzSelection> copy = made.ReleaseValue();
	VRefPtr<VEntitySelectionObject> selection(new VEntitySelectionObject(copy.Get(), table->GetNumber()), false);
	VRefPtr<VJSONObject> object(new VJSONObject(selection.Get()), false);
	object->SetPropertyAsLong(VString("length"), copy->GetCount());
	object->SetPropertyAsLong(VString("tableNumber"), table->GetNumber());
	SetResultObject(ioBlock, object.Get());
}

// 1513: an entity selection becomes the current selection of its table, on its first record.
void EntitySelectionUse(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, true), false);
	auto* selection = object ? dynamic_cast<VEntitySelectionObject*>(object->GetImplementation()) : nullptr;
	if (!selection || !ioBlock.frame)
		return;
	VDBBaseContext* base = ioBlock.frame->GetDatabaseContext();
	auto* context = base ? dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContextByNumber(selection->GetTableNumber(), true)) : nullptr;
	if (!context)
		return;
	ErrorOr<VRefPtr<CDBQzSelection>> made = selection->GetSelection()->Clone();
	if (made.IsError()) {
		vThrowError(made.GetError());
		return;
	}
	VRefPtr<CDBQzSelection> copy = made.ReleaseValue();
	context->SetCurrentSelection(copy.Get());
	(void)context->FirstRecord(kUseLoadsRelated);
}

// 1315: the designator of a table's selection.
void SelectionDesignatorGet(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBQzTableProxy* proxy = GetTableArgument(ioBlock, 1, false, &next);
	if (!proxy)
		return;
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	result->SetPropertyAsBool(VString("__$SELECTION"), true);
	result->SetPropertyAsLong(VString("__$TABLE"), proxy->GetNumber());
	SetResultObject(ioBlock, result.Get());
}

// 1316: the engine table's description: name, number, UUID, record count, fields and the
// engine values it keeps.
void TableEngineDescription(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBQzTableProxy* proxy = GetTableArgument(ioBlock, 1, false, &next);
	VDBTableContext* context = TableContextOf(ioBlock, proxy);
	CDBQzTable* table = context ? context->GetEngineTable() : nullptr;
	if (!table)
		return;
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	result->SetPropertyAsString(VString("name"), table->GetName());
	result->SetPropertyAsLong(VString("number"), table->GetNumber());
	VString uuid;
	table->GetUUID().GetString(uuid);
	result->SetPropertyAsString(VString("uuid"), uuid);
	result->SetPropertyAsLong(VString("records"), context->CountRecordsInTable());
	// The engine values the table keeps (the table's engine value commands set them).
	VRefPtr<VJSONObject> engine(new VJSONObject, false);
	VRefPtr<VValueBag> properties(table->RetainProperties(), false);
	if (const VValueBag* values = properties ? properties->GetUniqueElement("engine") : nullptr) {
		for (const char* name : { "value_1", "value_2", "priority", "secondary_priority" }) {
			sLONG value = 0;
			if (values->GetLong(name, value))
				engine->SetPropertyAsLong(VString(name), value);
		}
	}
	result->SetProperty(VString("engine"), VJSONValue(engine.Get()));
	VRefPtr<VJSONArray> fields(new VJSONArray, false);
	for (sLONG f = 1; f <= table->CountFieldSlots(); ++f) {
		VRefPtr<CDBQzField> field(table->RetainField(f), false);
		if (!field)
			continue;
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		entry->SetPropertyAsString(VString("name"), field->GetName());
		entry->SetPropertyAsLong(VString("number"), field->GetNumber());
		entry->SetPropertyAsLong(VString("kind"), field->GetKind());
		fields->Push(VJSONValue(entry.Get()));
	}
	result->SetProperty(VString("fields"), VJSONValue(fields.Get()));
	SetResultObject(ioBlock, result.Get());
}

// 1314: the base's description: its files, and its tables (with their fields when the option
// object has "withFields" true).
void DatabaseEngineDescription(CommandCallBlock& ioBlock)
{
	CDBQzDatabase* base = CommandBase(ioBlock);
	if (!base)
		return;
	VRefPtr<VJSONObject> options(ioBlock.count >= 1 ? GetParamObject(ioBlock, 1, true) : nullptr, false);
	bool withFields = false;
	if (options)
		(void)options->GetPropertyAsBool(VString("withFields"), withFields);
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	result->SetPropertyAsString(VString("modelPath"), TextOf(base->GetStructurePath()));
	result->SetPropertyAsString(VString("dataPath"), TextOf(base->GetDataPath()));
	result->SetPropertyAsBool(VString("readOnly"), base->IsReadOnly());
	VRefPtr<VJSONArray> tables(new VJSONArray, false);
	for (sLONG t = 1; t <= base->CountTables(); ++t) {
		VRefPtr<CDBQzTable> table(base->RetainTable(t), false);
		if (!table)
			continue;
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		entry->SetPropertyAsString(VString("name"), table->GetName());
		entry->SetPropertyAsLong(VString("number"), table->GetNumber());
		if (withFields) {
			VRefPtr<VJSONArray> fields(new VJSONArray, false);
			for (sLONG f = 1; f <= table->CountFieldSlots(); ++f) {
				VRefPtr<CDBQzField> field(table->RetainField(f), false);
				if (field)
					fields->Push(VJSONValue(field->GetName()));
			}
			entry->SetProperty(VString("fields"), VJSONValue(fields.Get()));
		}
		tables->Push(VJSONValue(entry.Get()));
	}
	result->SetProperty(VString("tables"), VJSONValue(tables.Get()));
	SetResultObject(ioBlock, result.Get());
}

// 1308: figures of the base; 1309: of the process's context on it.
void EngineInfo(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	if (ioBlock.commandNumber == 1308) {
		if (CDBQzDatabase* base = CommandBase(ioBlock)) {
			sLONG tables = 0;
			for (sLONG t = 1; t <= base->CountTables(); ++t)
				tables += base->GetTable(t) ? 1 : 0;
			result->SetPropertyAsLong(VString("tables"), tables);
			result->SetPropertyAsLong(VString("indexes"), sLONG(base->GetIndexList().size()));
			result->SetPropertyAsLong(VString("relations"), sLONG(base->GetRelationList().size()));
			result->SetPropertyFromDouble(VString("cacheSize"), Real(base->GetCacheSize()));
			result->SetPropertyAsString(VString("journalPath"), TextOf(base->GetJournalPath()));
			result->SetPropertyAsBool(VString("hasDataFile"), base->HasDataFile());
		}
	} else {
		VDBBaseContext* contexts = ioBlock.frame ? ioBlock.frame->GetDatabaseContext() : nullptr;
		CDBQzBaseContext* engine = contexts ? contexts->GetEngineContext() : nullptr;
		result->SetPropertyAsLong(VString("transactionLevel"), engine ? engine->GetTransactionLevel() : 0);
		result->SetPropertyAsBool(VString("transactionSuspended"), engine && engine->IsTransactionSuspended());
		result->SetPropertyAsLong(VString("deferredWork"), engine ? engine->CountDeferredWork() : 0);
	}
	SetResultObject(ioBlock, result.Get());
}

// 1126: a word of the closed list for the process's context; any other text is refused.
void DatabaseContextCommand(CommandCallBlock& ioBlock)
{
	VString word;
	(void)GetParamString(ioBlock, 1, word);
	VDBBaseContext* contexts = ioBlock.frame ? ioBlock.frame->GetDatabaseContext() : nullptr;
	CDBQzBaseContext* engine = contexts ? contexts->GetEngineContext() : nullptr;
	VError err = VE_OK;
	if (word == VString("deferred_work"))
		err = engine ? engine->DoDeferredWork() : VE_OK;
	else if (word == VString("release_records")) {
		if (contexts)
			contexts->ReleaseAllSavedEngineRecords();
	} else
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (err != VE_OK)
		vThrowError(err, word);
}

} // namespace

const CommandRow kEngineRows[] = {
	{ 1452, &DatastoreConnect, 0 },
	{ 1482, &DatastoreGet, kCommandPreemptive },
	{ 1436, &EngineObjects, 0 },
	{ 1398, &TestCache, 0 },
	{ 1432, &CacheSizeGet, kCommandPreemptive },
	{ 1399, &CacheSizeSet, kCommandPreemptive },
	{ 297, &CacheFlush, kCommandPreemptive },
	{ 933, &EngineManagerCommand, 0 },
	{ 1402, &CacheStatisticsGet, kCommandPreemptive },
	{ 1512, &EntitySelectionCreate, kCommandPreemptive },
	{ 1513, &EntitySelectionUse, kCommandPreemptive },
	{ 1315, &SelectionDesignatorGet, kCommandPreemptive },
	{ 1316, &TableEngineDescription, kCommandPreemptive },
	{ 1314, &DatabaseEngineDescription, kCommandPreemptive },
	{ 1308, &EngineInfo, kCommandPreemptive },
	{ 1309, &EngineInfo, kCommandPreemptive },
	{ 1125, &DatastoreNamesGet, kCommandPreemptive },
	{ 1126, &DatabaseContextCommand, 0 },
};

QZ_REGISTER_COMMAND_ROWS(EngineCommands, kEngineRows);
