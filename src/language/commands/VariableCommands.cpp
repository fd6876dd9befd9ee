// Variable, type and pointer commands: typed declarations, type codes, clearing and copying
// variables, pointers by name and the current objects of the process.

#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VJSONObject.h"
#include "runtime/errors/ErrorRaisers.h"

#include <cstdlib>

using namespace ulmo;

namespace {

constexpr int32_t kFailedOperationText = 110;

// The type code methods see: one code a kind whatever the database's text mode.
int32_t PublicTypeCode(uBYTE inKind)
{
	switch (inKind) {
		case lkPicture: return lkLegacyPicture;
		case lkUnicodeText: return lkTextHandle;
		case lkUnicodeTextArray: return lkTextArray;
		case lkPointer: return lkPointerRecord;
		case lkPointerArray: return lkPointerRecordArray;
		default: return inKind;
	}
}

void BooleanTrue(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, true);
}

void BooleanFalse(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, false);
}

void ValueIsUndefined(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, GetParamKind(ioBlock, 1) == lkUndefined);
}

// On a value the call holds, as the body reads its kind (a held value's own).
bool ValueIsUndefinedKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall&)
{
	if (inCount != 1)
		return false;
	outResult.fKind = lkBoolean;
	outResult.fPayload[0] = inArguments[0]->fKind == lkUndefined ? 1 : 0;
	return true;
}

void ValueTypeCode(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, PublicTypeCode(GetParamKind(ioBlock, 1)));
}

// A field answers its declared type: a text of fixed length is the string type 0.
void DeclaredTypeCode(CommandCallBlock& ioBlock)
{
	const LanguageValue* cell = ioBlock.count >= 1 ? ioBlock.params[0] : nullptr;
	if (cell && IsReferenceCell(*cell) && cell->fKind == kFieldReference) {
		VDataSource* source = GetParamDataSource(ioBlock, 1, true);
		int16_t length = 0;
		uBYTE kind = source ? source->GetKind(&length) : uBYTE(lkUndefined);
		if (source)
			source->Release();
		if (kind == lkFixedPascalText || (IsTextKind(kind) && length > 0))
			kind = lkPascalText;
		SetResultLong(ioBlock, PublicTypeCode(kind));
		return;
	}
	SetResultLong(ioBlock, PublicTypeCode(GetParamKind(ioBlock, 1)));
}

void MethodParameterCount(CommandCallBlock& ioBlock)
{
	int32_t count = ioBlock.frame ? ioBlock.frame->GetParameterCount() : 0;
	SetResultLong(ioBlock, count < 0 ? 0 : count);
}

// The empty value of the kind the variable holds: 0, an empty text, an array of no element.
void VariableClear(CommandCallBlock& ioBlock)
{
	VDataSource* source = GetParamDataSource(ioBlock, 1, false);
	if (!source) {
		RaiseCommandError(kErrorVariableExpected, ioBlock);
		return;
	}
	StLanguageValue current;
	int32_t err = source->GetValue(current.Get());
	if (err == kDsOK) {
		StLanguageValue empty;
		const uBYTE kind = current->fKind;
		if (kind == lkTwoDimArray || kind == lkFixedTextArray || IsArrayKind(kind)) {
			// The array keeps its kind (and rows their kind): only its elements go.
			CopyLanguageValue(current.Get(), empty.Get());
			current->fKind = lkUndefined;
			err = ResizeLanguageArrayValue(empty.Get(), lkUndefined, 0, 0, false);
			if (err == kLvOK)
				SetArrayCurrent(empty.Get(), 0);
		} else if (kind != lkUndefined) {
			int32_t width = kind == lkFixedPascalText ? CellGet<int16_t>(&current.Get(), kFixedWidthOffset) : 0;
			err = InitLanguageValue(kind, width, empty.Get());
		}
		if (err == kLvOK && kind != lkUndefined)
			err = source->SetValue(empty.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	} else if (err == kDsNoValue) {
		err = kDsOK; // nothing to clear
	}
	source->Release();
	ReportDataSourceError(ioBlock.frame, err, lkUndefined);
}

void VariableCopy(CommandCallBlock& ioBlock)
{
	VDataSource* from = GetParamDataSource(ioBlock, 1, true);
	VDataSource* to = GetParamDataSource(ioBlock, 2, false);
	StLanguageValue value;
	// A source that cannot be read leaves the target as it was.
	if (from && to && from->GetValue(value.Get()) == kDsOK) {
		int32_t err = to->SetValue(value.Get(), VDataSource::kSetCopy);
		if (err == kDsNoMemory)
			ThrowLanguageErrorWithNumber(GetCommandContext(ioBlock), kFailedOperationText, kErrorOperationFailed, kErrorMemoryFull);
		else
			ReportDataSourceError(ioBlock.frame, err, lkUndefined);
	} else if (!to) {
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkUndefined);
	}
	if (from)
		from->Release();
	if (to)
		to->Release();
}

// --- Declarations

uBYTE DeclaredKind(const CommandCallBlock& inBlock)
{
	const bool unicode = IsCommandUnicodeMode(inBlock);
	switch (inBlock.commandNumber) {
		case 282:
		case 283:
		case 352: return lkLongInteger;
		case 284: return unicode ? lkUnicodeText : lkTextHandle;
		case 285: return lkReal;
		case 286: return lkPicture;
		case 293: return unicode ? lkUnicodeText : lkFixedPascalText;
		case 301: return lkPointer;
		case 305: return lkBoolean;
		case 306: return lkTime;
		case 307: return lkDate;
		case 604: return lkBlob;
		case 1216: return lkObject;
		case 1488: return lkCollection;
		default: return lkUndefined;
	}
}

// A parameter of the running method takes the kind and keeps it: later values are converted.
int32_t DeclareParameterKind(calcblock* inFrame, int32_t inNumber, uBYTE inKind, int32_t inWidth)
{
	// Cell 0 is the method's result, $0.
	if (!inFrame || inNumber < 0 || inNumber > inFrame->GetParameterCount())
		return kDsNoValue;
	MemHandle cells = reinterpret_cast<MemHandle>(inFrame->GetParameters());
	if (!cells || !*cells || GetMemHandleSize(cells) < int32_t((inNumber + 1) * sizeof(LanguageValue)))
		return inNumber == 0 ? kDsOK : kDsNoValue; // a run whose result nobody keeps
	LanguageValue& cell = reinterpret_cast<LanguageValue*>(*cells)[inNumber];
	StLanguageValue converted;
	if (cell.fKind == inKind) {
		cell.fMode = 1;
		return kDsOK;
	}
	bool made = cell.fKind == lkUndefined ? InitLanguageValue(inKind, inWidth, converted.Get()) == kLvOK
										  : ConvertLanguageValueToKind(cell, converted.Get(), inKind, inWidth, kConvertNumbersAndBooleans);
	if (!made) {
		converted->fKind = lkUndefined;
		if (InitLanguageValue(inKind, inWidth, converted.Get()) != kLvOK)
			return kDsNoMemory;
	}
	ClearLanguageValue(cell);
	CopyLanguageValue(converted.Get(), cell);
	converted->fKind = lkUndefined;
	cell.fMode = 1;
	return kDsOK;
}

void VariableDeclare(CommandCallBlock& ioBlock)
{
	int32_t first = 1;
	int32_t width = 0;
	const uBYTE kind = DeclaredKind(ioBlock);
	if (ioBlock.commandNumber == 293) {
		width = GetParamInteger(ioBlock, 1);
		first = 2;
		if (HasPendingLanguageError(ioBlock))
			return;
		if (kind == lkFixedPascalText && (width < 1 || width > 255)) {
			RaiseCommandError(kErrorOutOfRange, ioBlock);
			return;
		}
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	for (int32_t n = first; n <= ioBlock.count; ++n) {
		const LanguageValue& cell = *ioBlock.params[n - 1];
		VariableDescriptor variable;
		int32_t err = kDsOK;
		if (IsReferenceCell(cell) && cell.fKind == kMethodParameterReference) {
			int32_t number = CellGet<int16_t>(&cell, kValueOffset);
			int32_t last = number;
			// $-N declares every parameter passed from N on.
			if (number < 0) {
				number = -number;
				last = ioBlock.frame ? ioBlock.frame->GetParameterCount() : 0;
			}
			for (int32_t p = number; p <= last && err == kDsOK; ++p)
				err = DeclareParameterKind(ioBlock.frame, p, kind, width);
		} else if (context && GetVariableDescriptor(cell, variable) && variable.fIndex1 < 0) {
			err = context->DeclareVariable(variable.fScope, variable.fName, kind, width);
		} else {
			RaiseCommandError(kErrorVariableExpected, ioBlock);
			return;
		}
		if (!ReportDataSourceError(ioBlock.frame, err, lkUndefined))
			return;
	}
}

// --- Pointers

bool HoldsPointer(CommandCallBlock& ioBlock)
{
	uBYTE kind = GetParamKind(ioBlock, 1);
	return kind == lkPointer || kind == lkPointerRecord;
}

void PointerIsValid(CommandCallBlock& ioBlock)
{
	VQzPointer* pointer = nullptr;
	if (HoldsPointer(ioBlock))
		GetParamPointer(ioBlock, 1, pointer);
	bool valid = false;
	if (pointer) {
		if (pointer->IsField()) {
			VDBQzTableProxy* table = nullptr;
			int16_t field = 0;
			valid = ResolveFieldDesignator(pointer, &table, &field);
		} else {
			StLanguageValue value;
			valid = ReadThroughPointer(GetCommandContext(ioBlock), pointer, value.Get()) == 0;
		}
		pointer->Release();
	}
	SetResultBoolean(ioBlock, valid);
}

// A parameter that holds no pointer at all (undefined, another kind) is nil too.
void PointerIsNil(CommandCallBlock& ioBlock)
{
	VQzPointer* pointer = nullptr;
	if (HoldsPointer(ioBlock))
		GetParamPointer(ioBlock, 1, pointer);
	SetResultBoolean(ioBlock, pointer == nullptr);
	if (pointer)
		pointer->Release();
}

void PointerFromName(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	int16_t err = 0;
	VQzPointer* pointer = MakePointerFromText(GetCommandContext(ioBlock), name, &err);
	if (err != 0)
		RaiseCommandError(err, ioBlock);
	SetResultPointer(ioBlock, pointer);
	if (pointer)
		pointer->Release();
}

// Only the current-object stack answers (WHICH 0: the object whose method runs); the focus
// object, the subform host and named objects give nil.
void CurrentObjectPointer(CommandCallBlock& ioBlock)
{
	int32_t which = 0;
	GetOptionalParamLong(ioBlock, 1, which);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VQzPointer* pointer = which == 0 && context ? context->GetCurrentObjectPointer() : nullptr;
	SetResultPointer(ioBlock, pointer);
}

void ThisObjectGet(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetResultObject(ioBlock, context ? context->GetThisObject() : nullptr);
}

// Tracing needs the debugger, which is not built: nothing to stop for.
void DebuggerTrace(CommandCallBlock&)
{
}

} // namespace

const CommandRow kVariableRows[] = {
	{ 214, &BooleanTrue, kCommandPreemptive | kCommandSideEffectFree },
	{ 215, &BooleanFalse, kCommandPreemptive | kCommandSideEffectFree },
	{ 82, &ValueIsUndefined, kCommandPreemptive | kCommandSideEffectFree, &ValueIsUndefinedKernel, KernelCounts(1, 1) },
	{ 1509, &ValueTypeCode, kCommandPreemptive | kCommandChangesNothing },
	{ 295, &DeclaredTypeCode, kCommandPreemptive | kCommandSideEffectFree },
	{ 259, &MethodParameterCount, kCommandPreemptive | kCommandSideEffectFree },
	{ 89, &VariableClear, kCommandPreemptive },
	{ 226, &VariableCopy, kCommandPreemptive },
	{ 282, &VariableDeclare, 0 },
	{ 283, &VariableDeclare, kCommandPreemptive },
	{ 284, &VariableDeclare, kCommandPreemptive },
	{ 285, &VariableDeclare, kCommandPreemptive },
	{ 286, &VariableDeclare, kCommandPreemptive },
	{ 293, &VariableDeclare, 0 },
	{ 301, &VariableDeclare, kCommandPreemptive },
	{ 305, &VariableDeclare, kCommandPreemptive },
	{ 306, &VariableDeclare, kCommandPreemptive },
	{ 307, &VariableDeclare, kCommandPreemptive },
	{ 352, &VariableDeclare, 0 },
	{ 604, &VariableDeclare, kCommandPreemptive },
	{ 1216, &VariableDeclare, kCommandPreemptive },
	{ 1488, &VariableDeclare, kCommandPreemptive },
	{ 294, &PointerIsValid, kCommandPreemptive | kCommandSideEffectFree },
	{ 315, &PointerIsNil, kCommandPreemptive | kCommandSideEffectFree },
	{ 304, &PointerFromName, kCommandPreemptive | kCommandSideEffectFree },
	{ 308, &CurrentObjectPointer, kCommandSideEffectFree },
	{ 1124, &CurrentObjectPointer, 0 },
	{ 1470, &ThisObjectGet, kCommandPreemptive },
	{ 157, &DebuggerTrace, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(VariableCommands, kVariableRows);
