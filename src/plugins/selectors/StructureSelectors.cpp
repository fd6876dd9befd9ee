// Structure information for plug-ins in the real numbering (C+284 anything but 912) or among
// the visible tables (912): the tables' count, a table's fields, names and flags. The names go
// to uniText1; the classic route copies them to C+10. And the positions of tables and fields
// in the virtual structure users see, their real numbers, and field reference texts.

#include "plugins/selectors/SelectorSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"
#include "language/context/FormulaEntryPoints.h"
#include "runtime/memory/MemHandles.h"
#include "values/tokens/TokenFormat.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr int32_t kVisibleNumbering = 912;
constexpr int16_t kNoSuchTable = 4001;
constexpr int16_t kNoSuchField = 4003;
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
VDBQzTableProxy* FindBlockTable(const QzClassicBlock& inBlock)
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
	QzClassicBlock& block = ioCall.Classic();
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
	QzClassicBlock& block = ioCall.Classic();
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
	QzUnicodeBlock& unicode = ioCall.Unicode();
	QzClassicBlock& block = unicode.classic;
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
	QzUnicodeBlock& unicode = ioCall.Unicode();
	QzClassicBlock& block = unicode.classic;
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

// The virtual structure users see when it is in force; null otherwise.
const VVirtualStructure* GetStructureInForce()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const VVirtualStructure* structure = database ? database->GetVirtualStructure(false) : nullptr;
	return structure && structure->IsActive() ? structure : nullptr;
}

// The real table at a 1-based position of the tables the structure shows; null past them.
VDBQzTableProxy* TableAtPosition(const VVirtualStructure* inStructure, int16_t inPosition)
{
	if (inPosition < 1)
		return nullptr;
	VVirtualTableIterator tables(inStructure);
	for (int16_t n = 1; n < inPosition && tables.GetTableProxy(); ++n)
		(void)tables.Next();
	return tables.GetTableProxy();
}

// Real numbers of a table and field at their positions in the structure; 0 and nothing changed
// when no structure is in force, 4001 or 4003 with both cleared when a position is not there.
int16_t VirtualToRealNumbers(const VVirtualStructure* inStructure, int16_t& ioTable, int16_t& ioField)
{
	if (!inStructure || !inStructure->IsActive())
		return 0;
	VDBQzTableProxy* table = TableAtPosition(inStructure, ioTable);
	if (!table) {
		ioTable = ioField = 0;
		return kNoSuchTable;
	}
	ioTable = GetTableNumber(table);
	VVirtualFieldIterator fields(table, inStructure);
	for (int16_t n = 1; n < ioField && fields.GetFieldNumber() != 0; ++n)
		(void)fields.Next();
	if (ioField < 1 || fields.GetFieldNumber() == 0) {
		ioTable = ioField = 0;
		return kNoSuchField;
	}
	ioField = fields.GetFieldNumber();
	return 0;
}

// Positions of a real table and (with a field slot) field in the structure; 0 and nothing
// changed when no structure is in force, 4001 or 4003 with the positions 0 when not there.
int16_t RealToVirtualNumbers(const VVirtualStructure* inStructure, int16_t& ioTable, int16_t* ioField)
{
	if (!inStructure || !inStructure->IsActive())
		return 0;
	const int16_t realTable = ioTable;
	const int16_t realField = ioField ? *ioField : 0;
	ioTable = 0;
	if (ioField)
		*ioField = 0;
	int16_t position = 1;
	for (VVirtualTableIterator tables(inStructure); tables.GetTableProxy(); (void)tables.Next(), ++position) {
		if (GetTableNumber(tables.GetTableProxy()) != realTable)
			continue;
		ioTable = position;
		if (!ioField)
			return 0;
		int16_t fieldPosition = 1;
		for (VVirtualFieldIterator fields(tables.GetTableProxy(), inStructure); fields.GetFieldNumber() != 0; (void)fields.Next(), ++fieldPosition)
			if (fields.GetFieldNumber() == realField) {
				*ioField = fieldPosition;
				return 0;
			}
		ioTable = 0;
		return kNoSuchField;
	}
	return kNoSuchTable;
}

void VirtualToRealOfBlock(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Classic();
	block.error = VirtualToRealNumbers(GetStructureInForce(), block.tableNumber, block.fieldNumber);
}

void RealToVirtualOfBlock(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Classic();
	block.error = RealToVirtualNumbers(GetStructureInForce(), block.tableNumber, &block.fieldNumber);
}

// "[Table]Field" or "[Table]" by the names the structure shows: its positions there in C+0
// and C+2, the names in uniText1 and uniText2.
void ParseShownReference(const VVirtualStructure& inStructure, const VString& inText, QzUnicodeBlock& ioBlock)
{
	QzClassicBlock& block = ioBlock.classic;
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
void ParseCodeReference(const VString& inText, bool inShownOnly, QzClassicBlock& ioBlock)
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
	QzUnicodeBlock& block = ioCall.Unicode();
	const VString text = GetUniText(block.uniText1);
	block.uniText2[0] = 0;
	const VVirtualStructure* structure = GetStructureInForce();
	if (block.classic.long4 == kShownReference && structure)
		ParseShownReference(*structure, text, block);
	else
		ParseCodeReference(text, block.classic.long4 == kShownReference, block.classic);
}

constexpr SelectorHandlerRow kStructureSelectors[] = {
	{ 9, &CountTablesForPlugin },
	{ 10, [](PluginCall& ioCall) { CountFieldsOfTable(ioCall, true); } },
	{ 11, &GetTableInfo },
	{ 12, &GetFieldInfo },
	{ 50, &ParseFieldReference },
	{ 303, &VirtualToRealOfBlock },
	{ 383, &RealToVirtualOfBlock },
	{ 717, [](PluginCall& ioCall) { CountFieldsOfTable(ioCall, false); } },
};

const StSelectorFamily sStructureFamily(kStructureSelectors);

} // namespace
