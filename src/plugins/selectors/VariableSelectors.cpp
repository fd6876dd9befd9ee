// Process and interprocess variables by name for plug-ins: read into and assigned from the
// plug-in's value cell (C+266). The name is uniText1 (the classic route converts C+10 in).

#include "plugins/selectors/SelectorSupport.h"

#include "language/datasources/VDataSource_variable.h"
#include "language/objects/VQzVariables.h"
#include "runtime/text/MacText.h"
#include "values/LanguageValue.h"
#include "values/tokens/TokenFormat.h"

using namespace ulmo;

namespace {

constexpr uint32_t kVariableSourceFlags = 0;

// The variable as a data source of the call's context; null without context or name.
VDataSource* NewVariableSource(PluginCall& ioCall, uBYTE inScope)
{
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	// The classic route leaves uniText1 empty: the name is then the Pascal text of C+10.
	VString name = GetUniText(ioCall.Unicode().uniText1);
	if (name.IsEmpty())
		(void)CopyMacTextToString(ioCall.Unicode().classic.text + 1, ioCall.Unicode().classic.text[0], name);
	if (!context || name.IsEmpty())
		return nullptr;
	uBYTE pascal[256] = {};
	StringToPascalUTF8(name, pascal);
	return new VDataSource_variable(context, inScope, pascal, kVariableSourceFlags);
}

// Reads the variable into the plug-in's cell at C+266, or assigns it from the cell.
void TransferVariable(PluginCall& ioCall, uBYTE inScope, bool inRead)
{
	QzClassicBlock& block = ioCall.Unicode().classic;
	auto* cell = static_cast<LanguageValue*>(block.handle);
	VRefPtr<VDataSource> source(NewVariableSource(ioCall, inScope), false);
	if (!cell || !source) {
		block.error = -1;
		return;
	}
	block.error = int16_t(inRead ? source->GetValue(*cell) : source->SetValue(*cell, 0));
}

constexpr SelectorHandlerRow kVariableSelectors[] = {
	{ 19, [](PluginCall& ioCall) { TransferVariable(ioCall, kProcessScope, true); } },
	{ 20, [](PluginCall& ioCall) { TransferVariable(ioCall, kProcessScope, false); } },
	{ 125, [](PluginCall& ioCall) { TransferVariable(ioCall, kInterprocessScope, true); } },
	{ 126, [](PluginCall& ioCall) { TransferVariable(ioCall, kInterprocessScope, false); } },
};

const StSelectorFamily sVariableFamily(kVariableSelectors);

} // namespace
