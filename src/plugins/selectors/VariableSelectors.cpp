// Process and interprocess variables by name for plug-ins: read into and assigned from the
// plug-in's value cell (C+266). The name is uniText1 (the classic route converts C+10 in).
// A classic caller gets texts in the Mac form; those, and object references, are the run's
// keeper's: the plug-in neither frees them nor keeps them past its call, and reading the same
// unchanged variable again hands back the same storage. A kept value assigned back is handed
// over to the variable. 677 reads without the keeper (the cell is the plug-in's); 514 resets a
// variable to an empty value of a kind.

#include "plugins/entry/PluginValueKeeper.h"
#include "plugins/selectors/SelectorSupport.h"

#include "language/datasources/VDataSource_variable.h"
#include "language/objects/VQzVariables.h"
#include "runtime/text/MacText.h"
#include "values/LanguageConversions.h"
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

// Whether the value handed to a caller of that form owns storage the keeper frees.
bool IsHandedOver(const LanguageValue& inCell, int32_t inCallerForm)
{
	return inCell.fKind == lkObject || inCell.fKind == lkCollection || inCell.fKind == lkObjectArray || (inCallerForm == kPluginCallerClassic && IsTextKind(inCell.fKind) && inCell.fKind != lkPascalText && inCell.fKind != lkFixedPascalText);
}

// Reads the variable into the plug-in's cell, in the form of its caller.
int16_t ReadVariable(PluginCall& ioCall, VDataSource& inSource, uBYTE inScope, LanguageValue& outCell)
{
	if (int32_t result = inSource.GetValue(outCell))
		return int16_t(result);
	const int32_t form = ioCall.fFromClassic ? kPluginCallerClassic : kPluginCallerUnicode;
	if (form == kPluginCallerClassic) {
		if (int32_t result = ConvertLanguageValueTextForm(outCell, false, true, nullptr))
			return int16_t(result);
	}
	PluginCV_GarbageCollector* keeper = GetPluginValueKeeper();
	if (!keeper || !IsHandedOver(outCell, form))
		return 0;
	VString name = GetUniText(ioCall.Unicode().uniText1);
	name.AppendUniChar(inScope == kInterprocessScope ? '2' : '1');
	if (const PluginCV_GarbageCollector::KeptValue* kept = keeper->FindKeptValue(name, form); kept && IsSameHandedValue(kept->fValue, outCell)) {
		ClearLanguageValue(outCell);
		CopyLanguageValue(kept->fValue, outCell);
		return 0;
	}
	keeper->KeepValue(name, outCell, uint8_t(form), form, true);
	return 0;
}

// Reads the variable into the plug-in's cell at C+266, or assigns it from the cell.
void TransferVariable(PluginCall& ioCall, uBYTE inScope, bool inRead)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	auto* cell = static_cast<LanguageValue*>(block.handle);
	VRefPtr<VDataSource> source(NewVariableSource(ioCall, inScope), false);
	if (!cell || !source) {
		block.error = -1;
		return;
	}
	if (inRead) {
		block.error = ReadVariable(ioCall, *source, inScope, *cell);
		return;
	}
	PluginCV_GarbageCollector* keeper = GetPluginValueKeeper();
	if (keeper && keeper->IsValueKept(*cell)) {
		keeper->ForgetValue(*cell);
		block.error = int16_t(source->SetValue(*cell, VDataSource::kHandOver));
		return;
	}
	block.error = int16_t(source->SetValue(*cell, 0));
}

// 677: the variable named uniText1 (the classic entry: C+10), interprocess when `byte1` is
// set, read into the cell at `handle` in the caller's form; the cell is the plug-in's.
void GetVariableValue(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	auto* cell = static_cast<LanguageValue*>(block.handle);
	VRefPtr<VDataSource> source(NewVariableSource(ioCall, block.byte1 != 0 ? kInterprocessScope : kProcessScope), false);
	if (!cell || !source) {
		block.error = -1;
		return;
	}
	StLanguageValue value;
	if (source->GetValue(value.Get()) != 0 || (ioCall.fFromClassic && ConvertLanguageValueTextForm(value.Get(), false, true, nullptr) != 0)) {
		block.error = -1;
		return;
	}
	CopyLanguageValue(value.Get(), *cell);
	value->fKind = lkUndefined;
	block.error = 0;
}

// 514: the variable named by the Pascal C+10 (interprocess with a leading "<>" or the Mac
// character 215), when it can be read, becomes an empty value of kind `long1`.
void ResetVariableToKind(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	const uint8_t* name = block.text + 1;
	int32_t length = block.text[0];
	uBYTE scope = kProcessScope;
	if (length >= 1 && name[0] == 215) {
		++name;
		--length;
		scope = kInterprocessScope;
	} else if (length >= 2 && name[0] == '<' && name[1] == '>') {
		name += 2;
		length -= 2;
		scope = kInterprocessScope;
	}
	VString text;
	(void)CopyMacTextToString(name, length, text);
	if (!context || text.IsEmpty() || block.long1 < 0 || block.long1 > lkCollection)
		return;
	uBYTE pascal[256] = {};
	StringToPascalUTF8(text, pascal);
	VRefPtr<VDataSource> source(new VDataSource_variable(context, scope, pascal, kVariableSourceFlags), false);
	StLanguageValue current;
	if (source->GetValue(current.Get()) != 0)
		return;
	StLanguageValue empty;
	if (InitLanguageValue(uBYTE(block.long1), 0, empty.Get()) == kLvOK)
		(void)source->SetValue(empty.Get(), VDataSource::kHandOver);
}

void GetProcessVariable(PluginCall& ioCall)
{
	TransferVariable(ioCall, kProcessScope, true);
}

void SetProcessVariable(PluginCall& ioCall)
{
	TransferVariable(ioCall, kProcessScope, false);
}

void GetInterprocessVariable(PluginCall& ioCall)
{
	TransferVariable(ioCall, kInterprocessScope, true);
}

void SetInterprocessVariable(PluginCall& ioCall)
{
	TransferVariable(ioCall, kInterprocessScope, false);
}

constexpr SelectorHandlerRow kVariableSelectors[] = {
	{ 19, &GetProcessVariable },
	{ 20, &SetProcessVariable },
	{ 125, &GetInterprocessVariable },
	{ 126, &SetInterprocessVariable },
	{ 514, &ResetVariableToKind },
	{ 677, &GetVariableValue },
};

const StSelectorFamily sVariableFamily(kVariableSelectors);

} // namespace
