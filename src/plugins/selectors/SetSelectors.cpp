// Named sets for plug-ins: a set made of a table's selection, and a set made the selection of
// its table. The name is uniText1 (the classic route converts C+10 in); the result code is the
// set operation's (39 for a set that does not exist).

#include "plugins/selectors/SelectorSupport.h"

#include "database/access/NamedSets.h"
#include "database/access/VDBTableContext.h"

using namespace ulmo;

namespace {

constexpr int16_t kSetOfNoTable = 4001;

void CreateSetFromSelection(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Unicode().classic;
	VDBTableContext* table = GetCallTableContext(ioCall, block.tableNumber);
	if (!table) {
		block.error = kSetOfNoTable;
		return;
	}
	block.error = CreateNamedSetFromSelection(GetCallLanguageContext(ioCall), GetUniText(ioCall.Unicode().uniText1), table->GetTableNumber(), table->GetCurrentSelection(), CurrentRecordNumberOf(table), 0);
}

void UseSet(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Unicode().classic;
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (!context) {
		block.error = -1;
		return;
	}
	sWORD table = 0;
	sLONG position = 0;
	block.error = UseNamedSet(context, GetUniText(ioCall.Unicode().uniText1), true, &table, &position);
}

constexpr SelectorHandlerRow kSetSelectors[] = {
	{ 28, &CreateSetFromSelection },
	{ 29, &UseSet },
};

const StSelectorFamily sSetFamily(kSetSelectors);

} // namespace
