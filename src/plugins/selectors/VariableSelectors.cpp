// Process and interprocess variables by name for plug-ins: read into and assigned from the
// plug-in's value cell (C+266). The name is uniText1 (the classic route converts C+10 in).
// A classic caller gets texts in the Mac form; those, and object references, are the run's
// keeper's: the plug-in neither frees them nor keeps them past its call, and reading the same
// unchanged variable again hands back the same storage. A kept value assigned back is handed
// over to the variable. 677 reads without the keeper (the cell is the plug-in's); 514 resets a
// variable to an empty value of a kind; 585 and 586 read and assign what a reference
// designates, 662 and 713 what it holds; 438 resizes an array cell; 518 sorts named arrays in
// step, 553 a dialog's.

#include "plugins/entry/PluginValueKeeper.h"
#include "plugins/selectors/PluginDialogs.h"
#include "plugins/selectors/SelectorSupport.h"

#include "language/datasources/VDataSource_variable.h"
#include "language/objects/VQzVariables.h"
#include "runtime/text/MacText.h"
#include "forms/dialogs/DialQzRec.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/ParameterGetters.h"
#include "values/ArrayFindHandlers.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"
#include "values/tokens/TokenFormat.h"

#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// --- Values by reference

// A data source over what the reference cell designates (a value cell holding a pointer, an
// older pointer record, a variable reference or a field), made in the caller's frame (a frame
// of the call's context when none runs); null for a reference that designates nothing.
VDataSource* NewReferenceSource(PluginCall& ioCall, const LanguageValue* inReference)
{
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (!inReference || !context)
		return nullptr;
	VQzPointer* designated = nullptr;
	if (!LanguageValueToPointer(*inReference, &designated) || !designated)
		designated = MakePointerFromValueCell(inReference);
	VRefPtr<VQzPointer> pointer(designated, false);
	calcblock* running = ioCall.fFrame ? ioCall.fFrame : GetCurrentFrame();
	calcblock own(context, nullptr);
	CommandCallBlock call;
	call.frame = running ? running : &own;
	return pointer ? MakeDataSourceFromPointer(call, pointer.Get()) : nullptr;
}

// 585 (inRead) reads into the plug-in's cell at `handle`, 586 assigns from it, what the
// reference at `textHandle` designates: a value cell holding a pointer, an older pointer
// record, a variable reference or a field, resolved in the caller's frame (a frame of the
// call's context when none runs). 585 first marks the cell empty, without freeing what it
// held (the plug-in's); the cell comes in and goes out in the caller's text form. 0, or -1
// for a reference that designates nothing readable or writable.
void TransferByReference(PluginCall& ioCall, bool inRead)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto* cell = static_cast<LanguageValue*>(block.handle);
	const auto* reference = static_cast<const LanguageValue*>(block.textHandle);
	if (inRead && cell) {
		std::memset(static_cast<void*>(cell), 0, sizeof(LanguageValue));
		cell->fKind = lkUndefined;
	}
	block.error = -1;
	if (!cell)
		return;
	VRefPtr<VDataSource> source(NewReferenceSource(ioCall, reference), false);
	if (!source)
		return;
	if (inRead) {
		StLanguageValue value;
		if (source->GetValue(value.Get()) != kDsOK || (ioCall.fFromClassic && ConvertLanguageValueTextForm(value.Get(), false, true, nullptr) != 0))
			return;
		CopyLanguageValue(value.Get(), *cell);
		value->fKind = lkUndefined;
		block.error = 0;
		return;
	}
	StLanguageValue value;
	if (!AssignLanguageValue(*cell, value.Get()) || (ioCall.fFromClassic && ConvertLanguageValueTextForm(value.Get(), true, true, nullptr) != 0))
		return;
	block.error = source->SetValue(value.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver)) == kDsOK ? 0 : -1;
}

// 662: the kind of the value the reference at `textHandle` designates into `long1`, its element
// count into `long3` for an array (else 0); -1 for a reference that designates nothing readable.
void GetVariableKind(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = -1;
	VRefPtr<VDataSource> source(NewReferenceSource(ioCall, static_cast<const LanguageValue*>(block.textHandle)), false);
	StLanguageValue value;
	if (!source || source->GetValue(value.Get()) != kDsOK)
		return;
	block.long1 = value->fKind;
	block.long3 = IsArrayKind(value->fKind) ? GetArrayCount(value.Get()) : 0;
	block.error = 0;
}

// 713: `long2` 1 when the reference at `textHandle` designates a picture holding Mac picture
// data (its own or among its parts), 0 otherwise or when it designates nothing.
void VariableHoldsQuickDrawPicture(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long2 = 0;
	VRefPtr<VDataSource> source(NewReferenceSource(ioCall, static_cast<const LanguageValue*>(block.textHandle)), false);
	StLanguageValue value;
	if (!source || source->GetValue(value.Get()) != kDsOK || value->fKind != lkPicture)
		return;
	const auto* picture = static_cast<const VPicture*>(GetCellPointer(value.Get()));
	for (sLONG i = 1; picture && i <= picture->CountPictureData() && block.long2 == 0; ++i)
		if (const VPictureData* data = picture->GetPictureData(i); data && data->IsMacPicture())
			block.long2 = 1;
}

// 438: the plug-in's value cell at `handle` made an array of the value kind `long2` (of
// `long3`-character texts for fixed ones) holding `long4` empty elements: an empty cell becomes
// a new array, an array of that kind is emptied and sized. `error` the language's code of the
// resize (non-zero for a kind the array does not take or a negative size), -1 without a cell.
void ResizeArrayValue(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto* cell = static_cast<LanguageValue*>(block.handle);
	if (!cell || block.long2 < 0 || block.long2 > 255) {
		block.error = -1;
		return;
	}
	block.error = int16_t(ResizeLanguageArrayValue(*cell, uBYTE(block.long2), block.long3, block.long4, true));
}

// --- Arrays sorted in step

constexpr int16_t kArrayCannotTakePart = 52;

struct SortedArray {
	VRefPtr<VDataSource> fSource;
	StLanguageValue fCell;
	uint8_t fOrder = 0;
};

// The `tailCount` QzArraySortEntry records after the block name arrays of the context: the
// keys are sorted in their directions by the context's collator, the arrays carried along
// follow, an index array receives the element numbers in their new order. Every array must
// have the first key's size; nothing is written unless all of them can be read. 52 for an
// array that cannot take part, -108 when memory runs out, -1 without a context.
void SortArraysOf(PluginCall& ioCall, VDBLanguageContext* inContext)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBLanguageContext* context = inContext;
	if (!context || block.tailCount <= 0) {
		block.error = context ? kArrayCannotTakePart : -1;
		return;
	}
	const auto* entries = reinterpret_cast<const QzArraySortEntry*>(&block + 1);
	std::vector<SortedArray> arrays(size_t(block.tailCount));
	MultiArraySortRequest request;
	int32_t count = -1;
	for (size_t i = 0; i < arrays.size(); ++i) {
		QzArraySortEntry entry;
		std::memcpy(&entry, entries + i, sizeof entry);
		SortedArray& array = arrays[i];
		array.fOrder = entry.order;
		VString name;
		(void)CopyMacTextToString(entry.name + 1, std::min<int32_t>(entry.name[0], 31), name);
		const bool known = entry.order == '>' || entry.order == '<' || entry.order == 0 || entry.order == '#';
		if (name.IsEmpty() || !known || (entry.scope != kProcessScope && entry.scope != kInterprocessScope)) {
			block.error = kArrayCannotTakePart;
			return;
		}
		uBYTE pascal[256] = {};
		StringToPascalUTF8(name, pascal);
		array.fSource = VRefPtr<VDataSource>(new VDataSource_variable(context, entry.scope, pascal, kVariableSourceFlags), false);
		const int32_t read = array.fSource->GetValue(array.fCell.Get());
		if (read == kDsNoMemory) {
			block.error = -108;
			return;
		}
		const uBYTE kind = array.fCell->fKind;
		const bool numeric = kind == lkRealArray || kind == lkIntegerArray || kind == lkLongArray || kind == lkInt64Array;
		if (read != kDsOK || !IsArrayKind(kind) || kind == lkTwoDimArray || (entry.order == '#' && !numeric)) {
			block.error = kArrayCannotTakePart;
			return;
		}
		if (entry.order == '#')
			continue;
		if (count < 0)
			count = GetArrayCount(array.fCell.Get());
		if (GetArrayCount(array.fCell.Get()) != count) {
			block.error = kArrayCannotTakePart;
			return;
		}
		if (entry.order != 0)
			request.fKeys.push_back({ int32_t(request.fArrays.size()), entry.order == '>' });
		request.fArrays.push_back(array.fCell.Get()); // shares the storage: sorted in place
	}
	if (request.fKeys.empty()) {
		block.error = kArrayCannotTakePart;
		return;
	}
	request.fCollator = GetEffectiveLanguageContext(context)->GetCollator();
	// The arrays are copies no other process changes.
	request.fYield = false;
	if (SortLanguageArrays(request) != 0) {
		block.error = -108;
		return;
	}
	for (SortedArray& array : arrays) {
		if (array.fOrder == '#' && SetNumericArrayFromLongs(array.fCell.Get(), request.fIndex.data(), int32_t(request.fIndex.size())) != kLvOK) {
			block.error = -108;
			return;
		}
	}
	for (SortedArray& array : arrays) {
		if (int32_t written = array.fSource->SetValue(array.fCell.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver))) {
			block.error = int16_t(written == kDsNoMemory ? -108 : kArrayCannotTakePart);
			return;
		}
	}
	block.error = 0;
}

// 518: the caller's arrays.
void SortArrays(PluginCall& ioCall)
{
	SortArraysOf(ioCall, GetCallLanguageContext(ioCall));
}

// 553: the arrays of dialog `long1`, its variables in its own context.
void SortDialogArrays(PluginCall& ioCall)
{
	const DialQzRec* dialog = FindPluginDialog(ioCall.Classic().long1);
	SortArraysOf(ioCall, dialog ? dialog->GetLanguageContext() : nullptr);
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

void GetValueByReference(PluginCall& ioCall) { TransferByReference(ioCall, true); }
void SetValueByReference(PluginCall& ioCall) { TransferByReference(ioCall, false); }

constexpr SelectorHandlerRow kVariableSelectors[] = {
	{ 19, &GetProcessVariable },
	{ 20, &SetProcessVariable },
	{ 125, &GetInterprocessVariable },
	{ 126, &SetInterprocessVariable },
	{ 438, &ResizeArrayValue },
	{ 514, &ResetVariableToKind },
	{ 518, &SortArrays },
	{ 553, &SortDialogArrays },
	{ 585, &GetValueByReference },
	{ 586, &SetValueByReference },
	{ 662, &GetVariableKind },
	{ 677, &GetVariableValue },
	{ 713, &VariableHoldsQuickDrawPicture },
};

const StSelectorFamily sVariableFamily(kVariableSelectors);

} // namespace
