/*
 * Answers the code parser's and renderer's questions from an open database. GetTable and
 * IsNamedField are the base: the first turns a number into a main table or a subtable's storage,
 * the second decides which fields code may name, and the lookups of fields and reference texts
 * build on them. Method names come from the database's method list, and plug-in commands from the
 * plug-in host, whatever the database. Nothing is cached here, so each call sees the structure as
 * it is at that moment.
 */
#include "language/parser/VDatabaseCodeNames.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/MethodListEntry.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "language/interpreter/plugins/PluginCommandCalls.h"
#include "language/parser/ILanguageCatalog.h"
#include "values/tokens/TokenFormat.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

// Both sides are folded the same way, so case doesn't count.
bool SameCodeName(const VString& inA, const VString& inB)
{
	return FoldNameForLookup(inA) == FoldNameForLookup(inB);
}

} // namespace

// The host is asked for at each call, so an object without a database of its own follows a change
// of host.
VQzDatabase* VDatabaseCodeNames::GetDatabase() const
{
	return fDatabase ? fDatabase : VQzDatabase::GetHostDatabase();
}

// Null for a number out of range, an empty slot, a subtable or a subtable's storage, so callers
// can loop over all slots and skip the nulls.
VDBQzTableProxy* VDatabaseCodeNames::GetMainTable(int16_t inTable) const
{
	VQzDatabase* database = GetDatabase();
	if (!database || inTable <= 0 || inTable > database->CountTableSlots())
		return nullptr;
	VDBQzTableProxy* proxy = database->GetTableProxy(inTable);
	return proxy && !proxy->GetParent() && !IsSubtableStorage(proxy) ? proxy : nullptr;
}

// 0 means that the field leads to no subtable or that the subtable has no engine table.
int16_t VDatabaseCodeNames::GetStorageNumber(VDBQzTableProxy* inTable, int16_t inField)
{
	VDBQzTableProxy* subtable = inTable ? inTable->GetSubtableProxyOfField(inField) : nullptr;
	CDBQzTable* storage = subtable ? subtable->GetEngineTable() : nullptr;
	return storage ? int16_t(storage->GetNumber()) : 0;
}

// Main tables are tried first. Otherwise every field of every main table is compared by storage
// number, which makes an unknown number the slowest case. An empty result has a null fProxy.
VDatabaseCodeNames::Table VDatabaseCodeNames::GetTable(int16_t inTable) const
{
	if (VDBQzTableProxy* proxy = GetMainTable(inTable))
		return { proxy, nullptr, 0 };
	// A subtable's storage: named after the subtable field that leads to it, one level deep.
	VQzDatabase* database = GetDatabase();
	// Numbers from 0 down must not be searched for: GetStorageNumber returns 0 for ordinary
	// fields, so 0 would match the first of them.
	for (sWORD n = 1, slots = (database && inTable > 0) ? database->CountTableSlots() : 0; n <= slots; ++n) {
		VDBQzTableProxy* parent = GetMainTable(n);
		if (!parent)
			continue;
		std::vector<sWORD> fields;
		parent->GetFieldNumbers(fields);
		for (sWORD field : fields)
			if (GetStorageNumber(parent, field) == inTable)
				return { parent->GetSubtableProxyOfField(field), parent, field };
	}
	return {};
}

// Decides for main tables and subtables alike whether code can use a field. The number must be
// among the table's own fields before the engine is asked about it.
bool VDatabaseCodeNames::IsNamedField(const Table& inTable, int16_t inField)
{
	if (!inTable.fProxy || inField <= 0)
		return false;
	std::vector<sWORD> fields;
	inTable.fProxy->GetFieldNumbers(fields);
	if (std::find(fields.begin(), fields.end(), inField) == fields.end())
		return false;
	if (!inTable.fParent) // a main table's subtable field is named when its storage exists
		return !inTable.fProxy->GetSubtableProxyOfField(inField) || GetStorageNumber(inTable.fProxy, inField) != 0;
	// Subfields: not the owner link the engine keeps, and no deeper subtable.
	CDBQzTable* storage = inTable.fProxy->GetEngineTable();
	VRefPtr<CDBQzField> engineField(storage ? storage->RetainField(inField) : nullptr, false);
	return engineField && engineField->GetKind() != DBK_SUBTABLE_KEY && !inTable.fProxy->GetSubtableProxyOfField(inField);
}

// Returns the highest main table number, not how many there are: tables 1, 2 and 5 give 5. Callers
// use it as an upper bound, and TableExists tells about the gaps.
int16_t VDatabaseCodeNames::CountTables() const
{
	VQzDatabase* database = GetDatabase();
	int16_t count = 0;
	for (sWORD n = 1, slots = database ? database->CountTableSlots() : 0; n <= slots; ++n)
		if (GetMainTable(n))
			count = n;
	return count;
}

bool VDatabaseCodeNames::TableExists(int16_t inTable) const
{
	return GetTable(inTable).fProxy != nullptr;
}

// When two tables share a name, the one with the lower number is found.
int16_t VDatabaseCodeNames::FindTableNumberByName(const VString& inName) const
{
	VQzDatabase* database = GetDatabase();
	for (sWORD n = 1, slots = database ? database->CountTableSlots() : 0; n <= slots; ++n) {
		if (VDBQzTableProxy* proxy = GetMainTable(n)) {
			VString name;
			GetTableName(proxy, name);
			if (SameCodeName(name, inName))
				return n;
		}
	}
	return 0;
}

void VDatabaseCodeNames::GetTableReferenceText(int16_t inTable, VString& outText) const
{
	outText.Clear();
	Table table = GetTable(inTable);
	if (!table.fProxy)
		return;
	// For a subtable the text names the way to it: the field Lines of the table Invoices gives
	// "[Invoices]Lines".
	if (table.fParent) {
		VString name;
		GetTableName(table.fParent, name);
		outText = "[";
		outText += name;
		outText += "]";
		::GetFieldName(table.fParent, table.fParentField, name);
		outText += name;
		return;
	}
	VString name;
	GetTableName(table.fProxy, name);
	outText = "[";
	outText += name;
	outText += "]";
}

// Builds on the table text: "[Invoices]Total" for a main table, "[Invoices]Lines'Quantity" for a
// subtable. Field 0 leaves the table text alone, and an unknown table leaves it empty.
void VDatabaseCodeNames::GetFieldReferenceText(int16_t inTable, int16_t inField, VString& outText) const
{
	GetTableReferenceText(inTable, outText);
	if (outText.IsEmpty() || inField == 0)
		return;
	if (GetTable(inTable).fParent)
		outText += "'";
	VString name;
	GetFieldName(inTable, inField, name);
	outText += name;
}

// Like CountTables, this is the highest number in use: named fields 1, 2 and 7 give 7.
int16_t VDatabaseCodeNames::GetFieldCount(int16_t inTable) const
{
	Table table = GetTable(inTable);
	if (!table.fProxy)
		return 0;
	std::vector<sWORD> fields;
	table.fProxy->GetFieldNumbers(fields);
	int16_t last = 0;
	for (sWORD field : fields)
		if (field > last && IsNamedField(table, field))
			last = field;
	return last;
}

bool VDatabaseCodeNames::FieldExists(int16_t inTable, int16_t inField) const
{
	return IsNamedField(GetTable(inTable), inField);
}

int16_t VDatabaseCodeNames::FindFieldNumberByName(int16_t inTable, const VString& inName) const
{
	Table table = GetTable(inTable);
	if (!table.fProxy)
		return 0;
	std::vector<sWORD> fields;
	table.fProxy->GetFieldNumbers(fields);
	// The backward walk needs ascending order. Of two fields with the same name, the one with the
	// higher number is found.
	std::sort(fields.begin(), fields.end());
	// From the last field, as the structure does.
	for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
		if (!IsNamedField(table, *it))
			continue;
		VString name;
		::GetFieldName(table.fProxy, *it, name);
		if (SameCodeName(name, inName))
			return *it;
	}
	return 0;
}

void VDatabaseCodeNames::GetFieldName(int16_t inTable, int16_t inField, VString& outName) const
{
	outName.Clear();
	Table table = GetTable(inTable);
	if (IsNamedField(table, inField))
		::GetFieldName(table.fProxy, inField, outName);
}

// Subtables go one level deep, so any field of a subtable returns 0.
int16_t VDatabaseCodeNames::GetSubtableOfField(int16_t inTable, int16_t inField) const
{
	Table table = GetTable(inTable);
	return table.fProxy && !table.fParent ? GetStorageNumber(table.fProxy, inField) : 0;
}

bool VDatabaseCodeNames::FindMethodByName(const VString& inName, VString& outStoredName, bool& outVisible, bool& outFlagged) const
{
	VQzDatabase* database = GetDatabase();
	VMethodList_resource* list = database ? database->GetMethodList() : nullptr;
	// Entries are numbered from 1. An index above 0 also proves that list isn't null, so the call
	// to GetEntry below may use it.
	const sLONG index = list ? list->FindIndexByName(inName) : 0;
	MethodListEntry entry;
	if (index <= 0 || !list->GetEntry(index, entry))
		return false;
	entry.GetName(outStoredName);
	// As the build tokenizes stored methods: every method is callable by name.
	outVisible = true;
	outFlagged = false;
	return true;
}

// Appends to outNames in list order and skips entries that can't be read.
void VDatabaseCodeNames::GetVisibleMethodNames(std::vector<VString>& outNames) const
{
	VQzDatabase* database = GetDatabase();
	VMethodList_resource* list = database ? database->GetMethodList() : nullptr;
	const sLONG count = list ? list->CountMethods() : 0;
	for (sLONG index = 1; index <= count; ++index) {
		MethodListEntry entry;
		VString name;
		if (list->GetEntry(index, entry)) {
			entry.GetName(name);
			outNames.push_back(name);
		}
	}
}

bool VDatabaseCodeNames::AcceptsDotSyntax() const
{
	VQzDatabase* database = GetDatabase();
	return database && database->AcceptsDotSyntax();
}

// Null while no host database is open. All callers share the one object, which lives until the
// program ends.
ICodeDatabase* GetStructureCodeDatabase()
{
	static VDatabaseCodeNames sNames;
	return VQzDatabase::GetHostDatabase() ? &sNames : nullptr;
}

// The two numbers are set only when the command is found and its declaration can be read.
bool VDatabaseCodeNames::FindPluginCommandByName(const VString& inName, int16_t& outPlugin, int16_t& outCommand) const
{
	IPluginHost& host = PluginHostSlot().Get();
	VString name;
	PluginCommandDeclaration declaration;
	const int32_t number = host.FindPluginCommandByName(inName);
	if (number == 0 || !host.GetPluginCommand(number, name, declaration))
		return false;
	outPlugin = int16_t(declaration.fPluginNumber);
	outCommand = int16_t(declaration.fIndex);
	return true;
}

bool VDatabaseCodeNames::GetPluginCommandName(int16_t inPlugin, int16_t inCommand, VString& outName) const
{
	// Builds the binary reference a token would hold, low byte first: plug-in 300 is 0x012C and
	// becomes 2C 01. The cast to uint16_t keeps the sign out of the shift.
	const uBYTE payload[] = { kBinaryReferenceLength, kBinaryReferenceMarker, uBYTE(inPlugin & 0xFF), uBYTE(uint16_t(inPlugin) >> 8), uBYTE(inCommand & 0xFF), uBYTE(uint16_t(inCommand) >> 8) };
	PluginCommandDeclaration declaration;
	const int32_t number = ResolvePluginCommandNumber(payload);
	return number != 0 && PluginHostSlot().Get().GetPluginCommand(number, outName, declaration);
}

void VDatabaseCodeNames::GetPluginCommandNames(std::vector<std::pair<int16_t, VString>>& outCommands) const
{
	IPluginHost& host = PluginHostSlot().Get();
	VString name;
	PluginCommandDeclaration declaration;
	// Commands are numbered from 1 without a known count, so the first number the host refuses
	// ends the list.
	for (int32_t command = 1; host.GetPluginCommand(command, name, declaration); ++command)
		outCommands.emplace_back(int16_t(declaration.fPluginNumber), name);
}
