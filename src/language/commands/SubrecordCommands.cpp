// The subrecord commands: ordering a subtable's subrecords (42, 44), finding the subrecord a
// subtable field shows (65) and keeping the current subrecord's values (43). The subrecords
// belong to the parent table's current record and are written by its save.

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz_SubTable.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

// The process's subtable context of a subtable's proxy; error 16 raised when there is none.
VDBTableContext_dbqz_SubTable* GetSubtableContextOfProxy(CommandCallBlock& ioBlock, VDBQzTableProxy* inSubtable)
{
	sWORD field = 0;
	VDBTableContext* parent = GetCommandTableContextOfProxy(ioBlock, GetParentTableProxy(inSubtable, &field));
	auto* subtable = dynamic_cast<VDBTableContext_dbqz_SubTable*>(parent && field != 0 ? parent->GetSubtableContext(field) : nullptr);
	if (!subtable)
		RaiseCommandError(kErrorNoRelation, ioBlock);
	return subtable;
}

// Parameter N as a subtable field (error 6 for anything else) and its subtable context.
VDBTableContext_dbqz_SubTable* GetParamSubtableContext(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VDBQzTableProxy* subtable = GetParamSubtableProxy(ioBlock, inNumber);
	return subtable ? GetSubtableContextOfProxy(ioBlock, subtable) : nullptr;
}

// A table's subrecords take their stored order again.
void ResetSubrecordOrder(CommandCallBlock& ioBlock, StCommandSuccess& ioSuccess, VDBTableContext* inTable)
{
	if (!inTable) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return;
	}
	(void)inTable->ResetSubrecordOrder();
	ioSuccess.Set(true);
}

// 42 (descending) and 44 (ascending).
void OrderSubrecords(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	bool ascending = ioBlock.commandNumber == 44;
	if (ioBlock.count == 0) {
		ResetSubrecordOrder(ioBlock, success, GetCommandTableContext(ioBlock));
		return;
	}
	VDBQzTableProxy* target = nullptr;
	if (!GetParamTableOrSubtable(ioBlock, 1, &target, true))
		return;
	if (!GetParentTableProxy(target, nullptr)) {
		ResetSubrecordOrder(ioBlock, success, GetCommandTableContextOfProxy(ioBlock, target));
		return;
	}
	VDBTableContext_dbqz_SubTable* subtable = GetSubtableContextOfProxy(ioBlock, target);
	if (!subtable)
		return;
	if (ioBlock.count < 2) {
		success.Set(subtable->OrderSubrecords(0, ascending));
		return;
	}
	VDBQzTableProxy* fieldTable = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 2, &fieldTable, &field))
		return;
	uBYTE kind = GetFieldTypeAndLength(fieldTable, field, nullptr, false);
	if (kind == LFT_PICTURE || kind == LFT_SUBTABLE || kind == LFT_PICTURE_VALUE) {
		RaiseCommandError(kErrorFieldKindNotOrderable, ioBlock);
		return;
	}
	if (fieldTable != subtable->GetTableProxy()) {
		RaiseCommandError(kErrorFieldOfAnotherTable, ioBlock);
		return;
	}
	bool ordered = subtable->OrderSubrecords(field, ascending);
	if (!ordered)
		subtable->ResetCurrentSubrecord();
	success.Set(ordered);
}

// 65: the value a subtable field gives is the number of the subrecord it shows (the current
// one when no form list shows another); that subrecord becomes current again when the
// subselection holds it, else none is current.
void FindSubrecord(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBTableContext_dbqz_SubTable* subtable = GetParamSubtableContext(ioBlock, 1);
	if (!subtable)
		return;
	sLONG number = subtable->GetCurrentSubrecordNumber();
	success.Set(number >= 0 && subtable->FindSubrecord(number));
}

// 43.
void SaveSubrecord(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBTableContext_dbqz_SubTable* subtable = GetParamSubtableContext(ioBlock, 1);
	if (!subtable)
		return;
	success.Set(subtable->SaveCurrentRecord(0));
}

} // namespace

const CommandRow kSubrecordRows[] = {
	{ 42, &OrderSubrecords, 0 },
	{ 44, &OrderSubrecords, 0 },
	{ 65, &FindSubrecord, kCommandPreemptive },
	{ 43, &SaveSubrecord, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(SubrecordCommands, kSubrecordRows);
