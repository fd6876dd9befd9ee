// Structure information for plug-ins in the real numbering (C+284 anything but 912) or among
// the visible tables (912): the tables' count, a table's fields, names and flags. The names go
// to uniText1; the classic route copies them to C+10.

#include "plugins/selectors/SelectorSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"

using namespace ulmo;

namespace {

constexpr int32_t kVisibleNumbering = 912;
constexpr int16_t kNoSuchTable = 4001;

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

constexpr SelectorHandlerRow kStructureSelectors[] = {
	{ 9, &CountTablesForPlugin },
	{ 10, [](PluginCall& ioCall) { CountFieldsOfTable(ioCall, true); } },
	{ 11, &GetTableInfo },
	{ 12, &GetFieldInfo },
	{ 717, [](PluginCall& ioCall) { CountFieldsOfTable(ioCall, false); } },
};

const StSelectorFamily sStructureFamily(kStructureSelectors);

} // namespace
