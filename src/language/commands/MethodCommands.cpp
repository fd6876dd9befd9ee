// Method paths from the language: a path's text made from its kind and names (1164), and a
// path text split into its kind, table, name and object name (1165).

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/MethodCommandsInternal.h"
#include "language/commands/TextCommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/registry/VMethodPath.h"
#include "values/LanguageValue.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

// The table number parameter N designates; 0 (syntax error 17 raised) for anything else.
sWORD GetTableReferenceParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	if (ioBlock.count >= inNumber && ioBlock.params && ioBlock.params[inNumber - 1]) {
		const LanguageValue& cell = *ioBlock.params[inNumber - 1];
		if (IsReferenceCell(cell) && cell.fKind == kFieldReference && CellGet<int16_t>(&cell, kFieldReferenceFieldOffset) == 0) {
			sWORD number = CellGet<int16_t>(&cell, kFieldReferenceTableOffset);
			if (number == 0 && ioBlock.frame)
				number = GetTableNumber(ioBlock.frame->GetDefaultTable());
			if (number > 0)
				return number;
		}
	}
	ThrowSyntaxError(GetCommandContext(ioBlock), kErrorTableExpected, 0);
	return 0;
}

// Kind; then the method name, the database method name, the form and optional object, the
// table, or the table, form and optional object; a last "*" reads tables of the host.
void MethodPathBuild(CommandCallBlock& ioBlock)
{
	const sLONG kind = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	const bool host = ioBlock.count >= 3 && IsStarParam(ioBlock, ioBlock.count);
	const int32_t last = host ? ioBlock.count - 1 : ioBlock.count;
	VMethodPath path;
	VString name, object;
	switch (kind) {
	case VMethodPath::kProjectMethod:
		GetParamString(ioBlock, 2, name);
		path.SetProjectMethod(name);
		break;
	case VMethodPath::kDatabaseMethod: {
		GetParamString(ioBlock, 2, name);
		if (!HasPendingLanguageError(ioBlock) && GetDatabaseMethodIndex(name) == 0) {
			ThrowSyntaxError(GetCommandContext(ioBlock), kErrorNoSuchDatabaseMethod, 0);
			return;
		}
		path.SetDatabaseMethod(name);
		break;
	}
	case VMethodPath::kProjectForm:
		GetParamString(ioBlock, 2, name);
		if (last >= 3) {
			GetParamString(ioBlock, 3, object);
			path.SetProjectFormObject(name, object);
		} else
			path.SetProjectForm(name);
		break;
	case VMethodPath::kTrigger:
	case VMethodPath::kTableForm: {
		const sWORD number = GetTableReferenceParam(ioBlock, 2);
		if (number == 0)
			return;
		VQzDatabase* database = SelectCommandDatabase(ioBlock, host);
		VDBQzTableProxy* table = database && !database->IsComponent() ? GetTableProxyOfDatabase(database, number) : nullptr;
		if (!table) {
			ThrowSyntaxError(GetCommandContext(ioBlock), kErrorNoTable, 0);
			return;
		}
		VString tableName;
		GetTableName(table, tableName);
		if (kind == VMethodPath::kTrigger) {
			path.SetTrigger(tableName);
			break;
		}
		GetParamString(ioBlock, 3, name);
		if (last >= 4) {
			GetParamString(ioBlock, 4, object);
			path.SetTableFormObject(tableName, name, object);
		} else
			path.SetTableForm(tableName, name);
		break;
	}
	default:
		ThrowGenericError(GetCommandContext(ioBlock), kErrorBadMethodPathKind);
		return;
	}
	if (HasPendingLanguageError(ioBlock))
		return;
	VString text;
	path.GetPathText(text);
	SetResultString(ioBlock, text);
}

// Path; kind, table pointer, name and object name variables; a sixth "*" reads tables of the
// host. The variables are written after an error too, with what was found.
void MethodPathParse(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* database = SelectCommandDatabase(ioBlock, ioBlock.count >= 6 && IsStarParam(ioBlock, 6));
	VMethodPath path;
	path.SetFromText(text);
	VDBQzTableProxy* table = nullptr;
	VString name, object;
	const sLONG kind = path.GetKind();
	const bool tablePath = (kind == VMethodPath::kTrigger && !path.GetTableName().IsEmpty()) || kind == VMethodPath::kTableForm;
	if ((kind == VMethodPath::kDatabaseMethod || kind == VMethodPath::kProjectMethod) && !path.GetName().IsEmpty())
		name = path.GetName();
	else if (kind == VMethodPath::kProjectForm) {
		name = path.GetName();
		object = path.GetObjectName();
	} else if (!tablePath)
		ThrowGenericErrorWithPath(GetCommandContext(ioBlock), kErrorNotMethodPath, text);
	if (tablePath && database && !database->IsComponent()) {
		table = FindTableByName(database, path.GetTableName());
		if (!table)
			ThrowSyntaxError(GetCommandContext(ioBlock), kErrorFieldOfAnotherTable, 0);
		else if (kind == VMethodPath::kTableForm) {
			name = path.GetName();
			object = path.GetObjectName();
		}
	}
	SetParamLong(ioBlock, 2, kind);
	VRefPtr<VQzPointer> pointer(table ? MakePointerToTable(table) : nullptr, false);
	SetParamPointer(ioBlock, 3, pointer.Get());
	SetParamString(ioBlock, 4, name);
	SetParamString(ioBlock, 5, object);
}

} // namespace

const CommandRow kMethodRows[] = {
	{ 1164, &MethodPathBuild, 0 },
	{ 1165, &MethodPathParse, 0 },
};

QZ_REGISTER_COMMAND_ROWS(MethodCommands, kMethodRows);
