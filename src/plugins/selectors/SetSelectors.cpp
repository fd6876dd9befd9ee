// Named sets and named selections for plug-ins: made of a table's selection or empty, made
// the selection of their table, deleted. The name is uniText1 (the classic route converts C+10
// in); the result code is the operation's (39 for a set that does not exist, -9946 for a named
// selection), a server's when the name is shared with it.

#include "plugins/selectors/SelectorSupport.h"

#include "database/access/NamedSets.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VDBTableContext.h"

using namespace ulmo;

namespace {

constexpr int16_t kSetOfNoTable = 4001;

// The operation on the caller's language context and the name; -1 without a context.
template <class Operation>
void OnNamed(PluginCall& ioCall, Operation inOperation)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	block.error = context ? inOperation(context, GetUniText(ioCall.Unicode().uniText1), block) : -1;
}

// The operation on the caller's context, the name and the table of C+0; 4001 without it.
template <class Operation>
void OnNamedOfTable(PluginCall& ioCall, Operation inOperation)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VDBTableContext* table = GetCallTableContext(ioCall, block.tableNumber);
	if (!table) {
		block.error = kSetOfNoTable;
		return;
	}
	OnNamed(ioCall, [&](VDBLanguageContext* inContext, const VString& inName, ClassicParamBlock& ioBlock) { return inOperation(inContext, inName, *table, ioBlock); });
}

void CreateSetFromSelection(PluginCall& ioCall)
{
	OnNamedOfTable(ioCall, [](VDBLanguageContext* inContext, const VString& inName, VDBTableContext& ioTable, ClassicParamBlock&) {
		return CreateNamedSetFromSelection(inContext, inName, ioTable.GetTableNumber(), ioTable.GetCurrentSelection(), CurrentRecordNumberOf(&ioTable), 0);
	});
}

void CreateEmptySet(PluginCall& ioCall)
{
	OnNamedOfTable(ioCall, [](VDBLanguageContext* inContext, const VString& inName, VDBTableContext& ioTable, ClassicParamBlock&) {
		return CreateEmptyNamedSet(inContext, inName, ioTable.GetTableNumber());
	});
}

// C+8 non-zero copies the selection under the name; zero moves it there.
void CopyNamedSelectionOfTable(PluginCall& ioCall)
{
	OnNamedOfTable(ioCall, [](VDBLanguageContext* inContext, const VString& inName, VDBTableContext& ioTable, ClassicParamBlock& ioBlock) {
		return ioBlock.byte1 != 0 ? CopyNamedSelection(inContext, inName, ioTable.GetTableNumber()) : CutNamedSelection(inContext, inName, ioTable.GetTableNumber());
	});
}

void UseSet(PluginCall& ioCall)
{
	OnNamed(ioCall, [](VDBLanguageContext* inContext, const VString& inName, ClassicParamBlock&) {
		sWORD table = 0;
		sLONG position = 0;
		return UseNamedSet(inContext, inName, true, &table, &position);
	});
}

void ClearSet(PluginCall& ioCall)
{
	OnNamed(ioCall, [](VDBLanguageContext* inContext, const VString& inName, ClassicParamBlock&) { return ClearNamedSet(inContext, inName); });
}

constexpr SelectorHandlerRow kSetSelectors[] = {
	{ 28, &CreateSetFromSelection },
	{ 29, &UseSet },
	{ 75, &CreateEmptySet },
	{ 76, &ClearSet },
	{ 354, &CopyNamedSelectionOfTable },
	{ 355, [](PluginCall& ioCall) { OnNamed(ioCall, [](VDBLanguageContext* inContext, const VString& inName, ClassicParamBlock&) { return UseNamedSelection(inContext, inName, true); }); } },
	{ 356, [](PluginCall& ioCall) { OnNamed(ioCall, [](VDBLanguageContext* inContext, const VString& inName, ClassicParamBlock&) { return ClearNamedSelection(inContext, inName); }); } },
};

const StSelectorFamily sSetFamily(kSetSelectors);

} // namespace
