// The query settings of the process's database context that the next query commands use:
// where they deliver (the current selection, a named set or selection, or a count into a
// variable), the limit on the records found and whether records found locked are kept in
// the process's locked set. Every setting command counts one more change.

#include "database/access/VQuerySettings.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "values/VQzPointer.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

void SetQueryLimit(CommandCallBlock& ioBlock)
{
	VQuerySettings* settings = GetCommandQuerySettings(ioBlock);
	int32_t limit = GetParamLong(ioBlock, 1);
	if (settings && !HasPendingLanguageError(ioBlock))
		settings->SetLimit(limit);
}

void GetQueryLimit(CommandCallBlock& ioBlock)
{
	VQuerySettings* settings = GetCommandQuerySettings(ioBlock);
	SetResultLong(ioBlock, settings ? settings->GetLimit() : 0);
}

void SetQueryStoresLocked(CommandCallBlock& ioBlock)
{
	VQuerySettings* settings = GetCommandQuerySettings(ioBlock);
	bool lock = GetParamBoolean(ioBlock, 1);
	if (settings && !HasPendingLanguageError(ioBlock))
		settings->SetLock(lock);
}

void SetQueryDestination(CommandCallBlock& ioBlock)
{
	VQuerySettings* settings = GetCommandQuerySettings(ioBlock);
	int32_t kind = GetParamLong(ioBlock, 1);
	if (!settings || HasPendingLanguageError(ioBlock))
		return;
	switch (kind) {
		case kQueryToSelection: settings->SetDestinationToSelection(); break;
		case kQueryToSet:
		case kQueryToNamedSelection: {
			VString name;
			GetParamString(ioBlock, 2, name);
			if (HasPendingLanguageError(ioBlock))
				return;
			if (kind == kQueryToSet)
				settings->SetDestinationToSet(name);
			else
				settings->SetDestinationToNamedSelection(name);
			break;
		}
		case kQueryToVariable: {
			VDataSource* variable = nullptr;
			VariableDescriptor descriptor;
			if (ioBlock.count >= 3)
				variable = GetParamPointerTarget(ioBlock, 3);
			else if (GetParamVariableDescriptor(ioBlock, 2, descriptor, false))
				variable = GetParamDataSource(ioBlock, 2, false);
			if (!variable) {
				if (!HasPendingLanguageError(ioBlock))
					RaiseCommandError(kErrorVariableExpected, ioBlock);
				return;
			}
			settings->SetDestinationToVariable(variable);
			variable->Release();
			break;
		}
		default: RaiseCommandError(kErrorInvalidExpression, ioBlock); break;
	}
}

// A pointer to the variable a destination writes (one reference), null for another source.
VQzPointer* MakePointerToVariable(VDataSource* inVariable)
{
	auto* variable = dynamic_cast<VDataSource_variable*>(inVariable);
	if (!variable || variable->IsElement())
		return nullptr;
	const uBYTE* pascal = variable->GetName();
	VString name;
	name.FromUTF8(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
	return VQzPointer::MakeVariable(variable->GetScope(), name);
}

void GetQueryDestination(CommandCallBlock& ioBlock)
{
	VQuerySettings* settings = GetCommandQuerySettings(ioBlock);
	if (!settings)
		return;
	VDataSource* variable = nullptr;
	VString name;
	uBYTE kind = settings->GetDestination(&variable, &name);
	SetParamLong(ioBlock, 1, kind);
	SetParamString(ioBlock, 2, name);
	VQzPointer* pointer = kind == kQueryToVariable ? MakePointerToVariable(variable) : nullptr;
	SetParamPointer(ioBlock, 3, pointer);
	if (pointer)
		pointer->Release();
}

} // namespace

const CommandRow kQuerySettingRows[] = {
	{ 395, &SetQueryLimit, kCommandPreemptive },
	{ 1156, &GetQueryLimit, kCommandPreemptive },
	{ 661, &SetQueryStoresLocked, kCommandPreemptive },
	{ 396, &SetQueryDestination, kCommandPreemptive },
	{ 1155, &GetQueryDestination, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(QuerySettingCommands, kQuerySettingRows);
