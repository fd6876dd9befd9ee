/*
 * Gives command bodies their view of the running call: the language context, its pending errors,
 * and the variable or value behind a parameter. The context comes from the call's frame and may be
 * null, so the functions that use it have an answer for that case. Parameters are numbered from 1.
 * A reference to a whole variable leads to the variable's own cell, first through what the call
 * block remembers, then through a lookup by scope, name and owner; changes are counted by the same
 * two steps.
 */
#include "language/commands/CommandBodies.h"

#include "language/datasources/VDataSource.h"
#include "language/commands/SystemCommands.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzVariables.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/LanguageCatalog.h"
#include "platform/base/VErrorContext.h"

using namespace ulmo;

VDBLanguageContext* GetCommandContext(const CommandCallBlock& inBlock)
{
	return inBlock.frame ? inBlock.frame->GetLanguageContext() : nullptr;
}

uint32_t GetCommandCodeModeFlags(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetCommandContext(inBlock);
	return context ? context->GetCodeModeFlags() : 0;
}

bool IsCommandUnicodeMode(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetCommandContext(inBlock);
	// Without a context or a root the answer is Unicode.
	return !context || !context->GetRoot() || context->GetRoot()->IsUnicodeMode();
}

bool HasPendingLanguageError(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetCommandContext(inBlock);
	if (context && context->PeekLanguageErrorCode() != 0)
		return true;
	// Raised errors wait on the task's error context until the command ends (told by the count
	// of error events while none is raised).
	return !VErrorTaskContext::IsCurrentContextEmpty();
}

// On false the error is already raised, so the caller has only to return.
bool CheckCommandAllowedInProcessState(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || !context->IsInPerRecordExecution())
		return true;
	RaiseCommandError(kErrorDialogNotAllowed, ioBlock);
	return false;
}

namespace {

// A reference cell of a whole variable (kind 9 or 42, no element) whose name reads as it stands.
bool IsWholeVariableCell(const LanguageValue& inCell)
{
	if (inCell.fMode != kPassReference || (inCell.fKind != kLocalVariableReference && inCell.fKind != kVariableReference))
		return false;
	const uBYTE* bytes = CellBytes(inCell);
	// A negative element number means the whole variable. The name starts with its length byte,
	// checked here before anyone reads the characters.
	return CellGet<int32_t>(bytes, kVariableElementOffset) < 0 && bytes[kVariableNameOffset] <= kMaxVariableNameLength;
}

// What the call found for the parameter, while it still stands.
VQzVariable* FoundParamVariable(const CommandCallBlock& inBlock, int32_t inNumber)
{
	if (!inBlock.variables)
		return nullptr;
	const CommandParamVariable& found = inBlock.variables[inNumber - 1];
	// A table whose generation has moved on may have dropped the variable, so the remembered
	// pointer counts only while both numbers agree.
	return found.fVariable && found.fTable->GetGeneration() == found.fGeneration ? found.fVariable : nullptr;
}

const LanguageValue* ParamCell(const CommandCallBlock& inBlock, int32_t inNumber)
{
	if (inNumber < 1 || inNumber > inBlock.count || !inBlock.params)
		return nullptr;
	return inBlock.params[inNumber - 1];
}

} // namespace

LanguageValue* GetParamVariableCell(CommandCallBlock& ioBlock, int32_t inNumber)
{
	const LanguageValue* cell = ParamCell(ioBlock, inNumber);
	if (!cell || !IsWholeVariableCell(*cell))
		return nullptr;
	if (VQzVariable* found = FoundParamVariable(ioBlock, inNumber))
		return &found->GetRecord().fCell;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return nullptr;
	const uBYTE* bytes = CellBytes(*cell);
	const uBYTE scope = bytes[kVariableScopeOffset];
	const uint32_t owner = CellGet<uint32_t>(bytes, kVariableOwnerOffset);
	const uBYTE* name = bytes + kVariableNameOffset;
	if (CommandParamVariable found; context->FindVariableRecordFor(scope, name, owner, found)) {
		// Remembered in the block, so the next request for this parameter skips the lookup.
		if (ioBlock.variables)
			ioBlock.variables[inNumber - 1] = found;
		return &found.fVariable->GetRecord().fCell;
	}
	return context->GetVariableCellFor(scope, name, owner);
}

void CountParamVariableChange(CommandCallBlock& ioBlock, int32_t inNumber)
{
	const LanguageValue* cell = ParamCell(ioBlock, inNumber);
	if (!cell || !IsWholeVariableCell(*cell))
		return;
	if (VQzVariable* found = FoundParamVariable(ioBlock, inNumber)) {
		found->Assign(nullptr, true, std::nullopt, std::nullopt);
		// Going on to the context as well would count the same change twice.
		return;
	}
	if (VDBLanguageContext* context = GetCommandContext(ioBlock)) {
		const uBYTE* bytes = CellBytes(*cell);
		context->CountVariableChangeFor(bytes[kVariableScopeOffset], bytes + kVariableNameOffset, CellGet<uint32_t>(bytes, kVariableOwnerOffset));
	}
}

StParamValue::StParamValue(CommandCallBlock& ioBlock, int32_t inNumber)
	: fValue(&fCopy)
{
	// Set before the early returns: a missing parameter then reads as undefined through fValue,
	// which already points to the copy.
	fCopy.fKind = lkUndefined;
	fCopy.fMode = 0;
	if (inNumber < 1 || inNumber > ioBlock.count || !ioBlock.params || !ioBlock.params[inNumber - 1])
		return;
	const LanguageValue& cell = *ioBlock.params[inNumber - 1];
	if (!IsReferenceCell(cell)) {
		if (cell.fKind != lkUndefined)
			fValue = &cell;
		return;
	}
	// A whole variable is read where it is kept: sizes and searches need no copy of an array.
	if (const LanguageValue* stored = GetParamVariableCell(ioBlock, inNumber)) {
		fValue = stored;
		return;
	}
	// Any other reference is read through its data source into the copy, and the source is
	// released whether the read worked or not.
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, true);
	if (!source)
		return;
	fReadResult = source->GetValue(fCopy);
	source->Release();
	if (fReadResult != 0) {
		// A failed read may leave part of a value; it becomes undefined again, while fReadResult
		// keeps the code.
		ClearLanguageValue(fCopy);
		fCopy.fKind = lkUndefined;
	}
}

StParamValue::~StParamValue()
{
	// Only the copy belongs to this object; a cell or variable that fValue points to is left
	// alone.
	ClearLanguageValue(fCopy);
}
