// Structure information for plug-ins in the real numbering (C+284 anything but 912) or among
// the visible tables (912): the tables' count, a table's fields, names and flags. The names go
// to uniText1; the classic route copies them to C+10. And the positions of tables and fields
// in the virtual structure users see, their real numbers, tables and fields found by the names
// it shows, the relations leaving a field, and field reference texts. And the field under a
// point of a form window (48, 49).

#include "plugins/selectors/SelectorSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "language/context/FormulaEntryPoints.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "values/VQzPointer.h"
#include "values/tokens/TokenFormat.h"

#include "platform/panes/VWindow.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr int32_t kVisibleNumbering = 912;
constexpr int16_t kNoSuchTable = 4001;
constexpr int32_t kShownReference = 911;

void StringToUniField(const VString& inText, uint16_t* outText)
{
	const int32_t length = std::min(inText.GetLength(), 255);
	for (int32_t i = 0; i < length; ++i)
		outText[i] = inText.GetCPointer()[i];
	outText[length] = 0;
}

bool IsShownTable(const VDBQzTableProxy* inTable)
{
	return inTable && IsTableVisibleAndNotTrashed(inTable);
}

// The table C+0 names in the block's numbering; null when there is none.
VDBQzTableProxy* FindBlockTable(const ClassicParamBlock& inBlock)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || inBlock.tableNumber < 1)
		return nullptr;
	if (inBlock.long4 != kVisibleNumbering) {
		VDBQzTableProxy* table = inBlock.tableNumber <= database->CountTableSlots() ? database->GetTableProxy(inBlock.tableNumber) : nullptr;
		return table && !table->IsTrashed() ? table : nullptr;
	}
	int32_t ordinal = 0;
	for (sWORD n = 1; n <= database->CountTableSlots(); ++n)
		if (VDBQzTableProxy* table = database->GetTableProxy(n); IsShownTable(table) && ++ordinal == inBlock.tableNumber)
			return table;
	return nullptr;
}

void CountTablesForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	int32_t count = 0;
	for (sWORD n = 1; database && n <= database->CountTableSlots(); ++n) {
		const VDBQzTableProxy* table = database->GetTableProxy(n);
		if (block.long4 == kVisibleNumbering ? IsShownTable(table) : (table && !table->IsTrashed()))
			++count;
	}
	block.long1 = count;
}

void CountFieldsOfTable(PluginCall& ioCall, bool inVisibleOnly)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long1 = 0;
	const VDBQzTableProxy* table = block.tableNumber == 0 ? static_cast<const VDBQzTableProxy*>(block.handle) : FindBlockTable(block);
	if (!table) {
		block.error = kNoSuchTable;
		return;
	}
	int32_t count = 0;
	for (sWORD field = 1; field <= CountFields(table); ++field)
		if (FieldExists(table, field) && (!inVisibleOnly || block.long4 != kVisibleNumbering || !IsFieldMissing(table, field)))
			++count;
	block.long1 = count;
}

void GetTableInfo(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	unicode.uniText1[0] = 0;
	block.long1 = block.long2 = block.long3 = 0;
	const VDBQzTableProxy* table = FindBlockTable(block);
	if (!table) {
		block.error = kNoSuchTable;
		return;
	}
	VString name;
	GetTableName(table, name);
	StringToUniField(name, unicode.uniText1);
	block.long1 = table->IsVisible() ? 0 : 1;
	block.long2 = 1;
	block.long3 = IsShownTable(table) ? 1 : 0;
}

void GetFieldInfo(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	unicode.uniText1[0] = 0;
	VDBQzTableProxy* table = FindBlockTable(block);
	if (!table) {
		block.error = kNoSuchTable;
		return;
	}
	const sWORD field = block.fieldNumber;
	VString name;
	GetFieldName(table, field, name);
	StringToUniField(name, unicode.uniText1);
	sWORD length = 0;
	block.long1 = GetFieldTypeAndLength(table, field, &length, false);
	block.handle = IsSubtableField(table, field) ? GetSubtableProxy(table, field) : nullptr;
	block.long2 = length;
	block.long3 = IsFieldIndexed(table, field) ? 1 : 0;
}

void VirtualToRealOfBlock(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = VirtualToRealNumbers(GetStructureInForce(), block.tableNumber, block.fieldNumber);
}

void RealToVirtualOfBlock(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = RealToVirtualNumbers(GetStructureInForce(), block.tableNumber, &block.fieldNumber);
}

// 302: the real number of the table at position C+0 of the structure shown.
void VirtualToRealTable(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = 0;
	const VVirtualStructure* structure = GetStructureInForce();
	if (!structure)
		return;
	VDBQzTableProxy* table = TableAtPosition(structure, block.tableNumber);
	block.tableNumber = table ? int16_t(GetTableNumber(table)) : int16_t(0);
	block.error = table ? 0 : kNoSuchTable;
}

// 382: the position of real table C+0 among the tables the structure shows.
void RealToVirtualTable(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = RealToVirtualNumbers(GetStructureInForce(), block.tableNumber, nullptr);
}

VString PascalToString(const uint8_t* inPascal, int32_t inMaxLength)
{
	VString text;
	(void)CopyMacTextToString(inPascal + 1, std::min<int32_t>(inPascal[0], inMaxLength), text);
	return text;
}

// The first table the structure shows under the name (its shown name, or its own without one).
VDBQzTableProxy* FindShownTable(const VVirtualStructure& inStructure, const VString& inName)
{
	for (VVirtualTableIterator tables(&inStructure); tables.GetTableProxy(); (void)tables.Next()) {
		VString name;
		inStructure.GetTableName(tables.GetTableProxy(), name);
		if (name.EqualToString(inName))
			return tables.GetTableProxy();
	}
	return nullptr;
}

// 711: the real number of the table shown under the name in C+10; -1 when none is, or when no
// structure is shown.
void FindTableByName(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = 0;
	const VVirtualStructure* structure = GetStructureInForce();
	VDBQzTableProxy* table = structure ? FindShownTable(*structure, PascalToString(block.text, 255)) : nullptr;
	block.long1 = table ? GetTableNumber(table) : -1;
}

// 712: in the table named C+10, the field shown under the name in C+310 (31 characters at
// most): its number in C+272 and its 1-based position in C+276; -1 in both when none is.
void FindFieldByName(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = 0;
	block.long1 = block.long2 = -1;
	const VVirtualStructure* structure = GetStructureInForce();
	if (!structure || (block.long4 != kShownReference && block.long4 != kVisibleNumbering))
		return;
	VDBQzTableProxy* table = FindShownTable(*structure, PascalToString(block.text, 255));
	if (!table)
		return;
	const VString wanted = PascalToString(block.name, 31);
	int32_t position = 1;
	for (VVirtualFieldIterator fields(table, structure); fields.GetFieldNumber() != 0; (void)fields.Next(), ++position) {
		VString name;
		structure->GetFieldName(table, fields.GetFieldNumber(), name);
		if (name.EqualToString(wanted)) {
			block.long1 = fields.GetFieldNumber();
			block.long2 = position;
			return;
		}
	}
}

// The table of C+0, or the descriptor in C+266 when C+0 is 0.
VDBQzTableProxy* TableOfBlockOrDescriptor(const ClassicParamBlock& inBlock)
{
	if (inBlock.tableNumber == 0)
		return static_cast<VDBQzTableProxy*>(inBlock.handle);
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || inBlock.tableNumber < 1 || inBlock.tableNumber > database->CountTableSlots())
		return nullptr;
	return database->GetTableProxy(inBlock.tableNumber);
}

// The table and field a field's relation leads to; false for a subtable field or none.
bool FindRelationTarget(ClassicParamBlock& ioBlock, VDBQzTableProxy*& outTable, sWORD& outField)
{
	outTable = nullptr;
	outField = 0;
	VDBQzTableProxy* table = TableOfBlockOrDescriptor(ioBlock);
	if (!table) {
		ioBlock.error = kNoSuchTable;
		return false;
	}
	if (IsSubtableField(table, ioBlock.fieldNumber))
		return false;
	return GetRelatedField(table, ioBlock.fieldNumber, &outTable, &outField) && outTable;
}

// 131: the many-to-one relation of field C+2: the related table in C+272 and field in C+276.
void GetFieldRelation(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	unicode.uniText1[0] = 0;
	block.long1 = block.long2 = block.long4 = 0;
	VDBQzTableProxy* target = nullptr;
	sWORD field = 0;
	if (FindRelationTarget(block, target, field)) {
		block.long1 = GetTableNumber(target);
		block.long2 = field;
	}
}

// 353: as 131, C+10 emptied and C+280 0.
void GetFieldRelationTarget(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.text[0] = 0;
	block.long1 = block.long2 = block.long3 = 0;
	VDBQzTableProxy* target = nullptr;
	sWORD field = 0;
	if (FindRelationTarget(block, target, field)) {
		block.long1 = GetTableNumber(target);
		block.long2 = field;
	}
}

// "[Table]Field" or "[Table]" by the names the structure shows: its positions there in C+0
// and C+2, the names in uniText1 and uniText2.
void ParseShownReference(const VVirtualStructure& inStructure, const VString& inText, UnicodeParamBlock& ioBlock)
{
	ClassicParamBlock& block = ioBlock.classic;
	block.tableNumber = block.fieldNumber = 0;
	const int32_t close = inText.FindUniChar(']', inText.GetLength(), true);
	if (close <= 0)
		return;
	VString tableName;
	VString fieldName;
	inText.GetSubString(2, std::max(close - 2, 0), tableName);
	inText.GetSubString(close + 1, inText.GetLength() - close, fieldName);
	StringToUniField(tableName, ioBlock.uniText1);
	StringToUniField(fieldName, ioBlock.uniText2);
	const sWORD table = inStructure.FindTableNumber(tableName);
	if (table < 1)
		return;
	const bool withField = close < inText.GetLength();
	const sWORD field = withField ? inStructure.FindFieldNumber(GetTableProxy(table), fieldName) : 0;
	block.tableNumber = table;
	block.fieldNumber = field;
	block.error = RealToVirtualNumbers(&inStructure, block.tableNumber, withField ? &block.fieldNumber : nullptr);
}

// A reference parsed as code: its table and field when it is a field token and nothing else.
void ParseCodeReference(const VString& inText, bool inShownOnly, ClassicParamBlock& ioBlock)
{
	ioBlock.tableNumber = ioBlock.fieldNumber = 0;
	MemHandle tokens = ParseFormulaText(nullptr, inText, VQzDatabase::GetHostDatabase(), false, 0);
	if (!tokens)
		return;
	TokenRecord token;
	int16_t offset = 0;
	if (ReadNextToken(tokens, token, offset) == 0 && token.Kind() == TokenFieldRef) {
		ioBlock.fieldNumber = token.Get<int16_t>(2);
		ioBlock.tableNumber = token.Get<int16_t>(4);
	}
	DisposeMemHandle(tokens);
	const VDBQzTableProxy* table = ioBlock.tableNumber > 0 ? GetTableProxy(ioBlock.tableNumber) : nullptr;
	if (!table || (inShownOnly && (!IsShownTable(table) || IsFieldMissing(table, ioBlock.fieldNumber) || !FieldExists(table, ioBlock.fieldNumber))))
		ioBlock.tableNumber = ioBlock.fieldNumber = 0;
}

void ParseFieldReference(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VString text = GetUniText(block.uniText1);
	block.uniText2[0] = 0;
	const VVirtualStructure* structure = GetStructureInForce();
	if (block.classic.long4 == kShownReference && structure)
		ParseShownReference(*structure, text, block);
	else
		ParseCodeReference(text, block.classic.long4 == kShownReference, block.classic);
}

// 301: long1 1 when the structure users see renames tables or fields, else 0.
void IsVirtualStructureInForce(PluginCall& ioCall)
{
	ioCall.Classic().long1 = GetStructureInForce() ? 1 : 0;
}

// --- The field under a point

constexpr int16_t kWholeObjectsOnly = 17272;

// 49 (inTable 0) and 48 (the field of table inTable only): the form object under the global
// window point (`long1`, `long2`) in the running form of the window there: its table into C+0
// (49), the field it shows into C+2 (0 for an object that shows none, or a field of another
// table than 48's), its name into uniText2. The object must take entry, unless C+2 is 17272
// on entry; `long4` 911 answers in the numbering of the structure users see.
void FindFieldAtPoint(PluginCall& ioCall, int16_t inTable)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& classic = block.classic;
	const bool enterableOnly = classic.fieldNumber != kWholeObjectsOnly;
	if (inTable == 0)
		classic.tableNumber = 0;
	classic.fieldNumber = 0;
	SetUniText(VString(), block.uniText2);
	VWindowMgr& server = VWindowMgr::Get();
	const VPoint global{ double(classic.long1), double(classic.long2) };
	VWindow* window = server.FindWindowByHit(global);
	saisierec* entry = FormEntryOfWindow(window);
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	if (!form)
		return;
	const VPoint local = window->GlobalToLocal(global);
	int16_t x = int16_t(std::clamp(local.fX, -32768.0, 32767.0));
	int16_t y = int16_t(std::clamp(local.fY, -32768.0, 32767.0));
	entry->WindowPointToForm(x, y);
	VFormObject* object = form->TopmostObjectAt(x, y, enterableOnly);
	if (!object)
		return;
	SetUniText(object->GetName(), block.uniText2);
	VRefPtr<VQzPointer> pointer(object->GetVariablePointer(), false);
	if (!pointer || !pointer->IsField() || (inTable != 0 && pointer->GetTable() != inTable))
		return;
	int16_t table = pointer->GetTable();
	int16_t field = pointer->GetField();
	if (classic.long4 == 911)
		classic.error = RealToVirtualNumbers(GetStructureInForce(), table, &field);
	if (inTable == 0)
		classic.tableNumber = table;
	classic.fieldNumber = field;
}

void CountVisibleFields(PluginCall& ioCall) { CountFieldsOfTable(ioCall, true); }
void CountAllFields(PluginCall& ioCall) { CountFieldsOfTable(ioCall, false); }
void FindFieldOfTableAtPoint(PluginCall& ioCall) { FindFieldAtPoint(ioCall, ioCall.Unicode().classic.tableNumber); }

constexpr SelectorHandlerRow kStructureSelectors[] = {
	{ 9, &CountTablesForPlugin },
	{ 10, &CountVisibleFields },
	{ 11, &GetTableInfo },
	{ 12, &GetFieldInfo },
	{ 48, &FindFieldOfTableAtPoint },
	{ 49, [](PluginCall& ioCall) { FindFieldAtPoint(ioCall, 0); } },
	{ 50, &ParseFieldReference },
	{ 131, &GetFieldRelation },
	{ 301, &IsVirtualStructureInForce },
	{ 302, &VirtualToRealTable },
	{ 303, &VirtualToRealOfBlock },
	{ 353, &GetFieldRelationTarget },
	{ 382, &RealToVirtualTable },
	{ 383, &RealToVirtualOfBlock },
	{ 711, &FindTableByName },
	{ 712, &FindFieldByName },
	{ 717, &CountAllFields },
};

const StSelectorFamily sStructureFamily(kStructureSelectors);

} // namespace
