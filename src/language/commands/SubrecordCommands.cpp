// The subrecord commands: ordering a subtable's subrecords (42, 44), finding the subrecord a
// subtable field shows (65) and keeping the current subrecord's values (43). The subrecords
// belong to the parent table's current record and are written by its save.

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz_SubTable.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

// The process's subtable context of a subtable field; error 16 raised when there is none.
VDBTableContext_dbqz_SubTable* GetSubtableContextOfField(CommandCallBlock& ioBlock, VDBQzTableProxy* inTable, sWORD inField)
{
	VDBTableContext* parent = GetCommandTableContextOfProxy(ioBlock, inTable);
	auto* subtable = dynamic_cast<VDBTableContext_dbqz_SubTable*>(parent ? parent->GetSubtableContext(inField) : nullptr);
	if (!subtable)
		RaiseCommandError(kErrorNoRelation, ioBlock);
	return subtable;
}

// Parameter N as a subtable field; error 16 for another field, the error of the getter for
// anything else.
VDBTableContext_dbqz_SubTable* GetParamSubtableContext(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, inNumber, &table, &field))
		return nullptr;
	return GetSubtableContextOfField(ioBlock, table, field);
}

// 42 (descending) and 44 (ascending).
void OrderSubrecords(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	bool ascending = ioBlock.commandNumber == 44;
	if (ioBlock.count == 0 || IsParamTableRef(ioBlock, 1)) {
		VDBTableContext* table = GetCommandTableContext(ioBlock);
		if (!table) {
			RaiseCommandError(kErrorNoTable, ioBlock);
			return;
		}
		(void)table->ResetSubrecordOrder();
		success.Set(true);
		return;
	}
	VDBTableContext_dbqz_SubTable* subtable = GetParamSubtableContext(ioBlock, 1);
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
