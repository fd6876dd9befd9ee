// Relations from the language: the process's automatic-relation switches, the states of a
// table's or a field's relations (1 as the structure defines them, 2 manual, 3 automatic),
// loading related records, and selections made through relations.

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VQuerySettings.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include <vector>

using namespace ulmo;

namespace {

// Both switches are answered through the parameters, one-relations first. Without a database the
// caller's variables keep their values.
void GetAutomaticRelations(CommandCallBlock& ioBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(ioBlock);
	if (!database)
		return;
	SetParamBoolean(ioBlock, 1, database->GetAutomaticOneRelations());
	SetParamBoolean(ioBlock, 2, database->GetAutomaticManyRelations());
}

void SetAutomaticRelations(CommandCallBlock& ioBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(ioBlock);
	bool one = GetParamBoolean(ioBlock, 1);
	// The current many-switch is the starting value for the optional second parameter. With it on,
	// a call that passes only false sets one-relations off and leaves many-relations on.
	bool many = database && database->GetAutomaticManyRelations();
	(void)GetOptionalParamBoolean(ioBlock, 2, many);
	if (database && !HasPendingLanguageError(ioBlock))
		database->SetAutomaticRelations(one, many);
}

// A table's states: the one-state of the relations that leave its fields and the many-state
// of those that reach it; 0 leaves either as it is.
void SetTableStates(VDBTableContext& ioTable, sLONG inOne, sLONG inMany)
{
	if (inMany != 0) {
		// The table operation sets the outgoing one-states with the incoming many-states: keep
		// them when no one-state is given.
		std::vector<std::pair<sWORD, sLONG>> kept;
		// Fields are numbered from 1. The loop ends before its first turn when a one-state is
		// given, since the last step overwrites the outgoing states anyway.
		sWORD count = CountFields(ioTable.GetTableProxy());
		for (sWORD field = 1; inOne == 0 && field <= count; ++field) {
			// State 0 means that the field has no relation, so there is nothing to put back for
			// it.
			if (sLONG state = ioTable.GetFieldRelationOneState(field); state != 0)
				kept.emplace_back(field, state);
		}
		ioTable.SetTableRelationStates(inMany, true);
		// With inOne 0 and inMany 3, a field whose one-state was 2 is changed by the table
		// operation and set back to 2 here. The 0 passed as many-state keeps this call to the
		// one-state.
		for (auto [field, state] : kept)
			(void)ioTable.SetFieldRelationState(field, state, 0);
	}
	// Runs after the many-states, so that the requested one-state is the one that remains.
	if (inOne != 0)
		ioTable.SetTableRelationStates(inOne, false);
}

void SetRelationStates(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	int32_t one = GetParamLong(ioBlock, 2);
	int32_t many = GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	// Both states must lie between 0 and 3, where 0 asks for no change. They are checked together,
	// so a bad second value does not leave the first one applied.
	if (one < 0 || one > 3 || many < 0 || many > 3) {
		RaiseCommandError(kErrorInvalidExpression, ioBlock);
		return;
	}
	// With nothing to change the command ends without an error, but success is not set either.
	if (one == 0 && many == 0)
		return;
	// A table reference is handled first and returns; what remains must be a field.
	if (IsParamTableRef(ioBlock, 1)) {
		VDBQzTableProxy* proxy = nullptr;
		sWORD noField = 0;
		(void)GetParamTableRef(ioBlock, 1, &proxy, &noField);
		VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
		if (!table)
			return;
		SetTableStates(*table, one, many);
		success.Set(true);
		return;
	}
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	// A table without a context and a field without a relation end in the same error.
	if (!table || !table->SetFieldRelationState(field, one, many)) {
		RaiseCommandError(kErrorNoRelation, ioBlock);
		return;
	}
	success.Set(true);
}

void GetRelationStates(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	sLONG one = table ? table->GetFieldRelationOneState(field) : 0;
	sLONG many = table ? table->GetFieldRelationManyState(field) : 0;
	// A relation has both states, so 0 in either means there is none. The outputs are zeroed as
	// well, so the caller does not go on with old values.
	if (one == 0 || many == 0) {
		RaiseCommandError(kErrorNoRelation, ioBlock);
		SetParamLong(ioBlock, 2, 0);
		SetParamLong(ioBlock, 3, 0);
		return;
	}
	// With the star, the states in effect: automatic or manual.
	if (IsParamStar(ioBlock, 4)) {
		// The table cannot be null here, since without one both states were 0 and the command has
		// returned. State 1, which defers to the structure, is thereby resolved to 2 or 3.
		one = table->IsRelationOneAutomatic(field) ? 3 : 2;
		many = table->IsRelationManyAutomatic(field) ? 3 : 2;
	}
	SetParamLong(ioBlock, 2, one);
	SetParamLong(ioBlock, 3, many);
	success.Set(true);
}

// 262: every relation of the table, or the one of a field; 263: the field's in its second mode.
void LoadRelatedRecords(CommandCallBlock& ioBlock)
{
	if (IsParamFieldRef(ioBlock, 1)) {
		VDBQzTableProxy* proxy = nullptr;
		sWORD field = 0;
		if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
			return;
		if (VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy))
			table->RelateOneForField(field, ioBlock.commandNumber == 263 ? 2 : 1);
		return;
	}
	// Only a field will do for 263. This test comes before the table lookup, which would otherwise
	// accept the default table.
	if (ioBlock.commandNumber == 263) {
		RaiseCommandError(kErrorTableOrFieldExpected, ioBlock);
		return;
	}
	if (VDBTableContext* table = GetCommandTableContext(ioBlock))
		table->LoadRelatedRecords(true, true, 0);
}

// Settings of a related selection: the process's destination, the whole table.
VQuerySettings MakeRelateSettings(CommandCallBlock& ioBlock)
{
	// The process may have no settings, in which case fresh ones are used. The work is done on a
	// copy, so the scope and limit set here do not change the process's later queries.
	VQuerySettings* process = GetCommandQuerySettings(ioBlock);
	VQuerySettings settings(process ? *process : VQuerySettings());
	settings.SetScope(kQueryWholeTable);
	settings.SetLimit(0);
	return settings;
}

void RelateManySelection(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	VDBQzTableProxy* relatedTable = nullptr;
	sWORD relatedField = 0;
	// The structure tells which field and table lie at the other end of the relation. A field
	// without one is an error, not an empty selection.
	if (!GetRelatedField(proxy, field, &relatedTable, &relatedField)) {
		RaiseCommandError(kErrorFieldHasNoRelation, ioBlock);
		return;
	}
	auto* table = GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, proxy));
	VDBTableContext* related = GetCommandTableContextOfProxy(ioBlock, relatedTable);
	if (!table || !related)
		return;
	// The call goes to the table of the given field, but passes the field at the other end,
	// together with that field's table.
	success.Set(table->RelateSelectionThroughField(GetCommandContext(ioBlock), relatedField, related, MakeRelateSettings(ioBlock)));
}

void RelateTableSelections(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBQzTableProxy* fromProxy = nullptr;
	VDBQzTableProxy* toProxy = nullptr;
	sWORD field = 0;
	// The same field variable serves both calls because its value is not used; only the tables
	// matter.
	if (!GetParamTableRef(ioBlock, 1, &fromProxy, &field) || !GetParamTableRef(ioBlock, 2, &toProxy, &field))
		return;
	VDBTableContext* from = GetCommandTableContextOfProxy(ioBlock, fromProxy);
	// The second table is looked up only when the first was found, so the single test below covers
	// both.
	auto* to = from ? GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, toProxy)) : nullptr;
	if (!to)
		return;
	// The parameters name the source first and the destination second, while the call is made on
	// the destination with the source as argument.
	success.Set(to->RelateSelectionFromTable(GetCommandContext(ioBlock), from, MakeRelateSettings(ioBlock)));
}

} // namespace

// Both 262 and 263 lead to LoadRelatedRecords, which reads the number again to choose the mode.
const CommandRow kRelationRows[] = {
	{ 899, &GetAutomaticRelations, kCommandPreemptive },
	{ 310, &SetAutomaticRelations, kCommandPreemptive },
	{ 919, &SetRelationStates, kCommandPreemptive },
	{ 920, &GetRelationStates, kCommandPreemptive },
	{ 262, &LoadRelatedRecords, kCommandPreemptive },
	{ 263, &LoadRelatedRecords, kCommandPreemptive },
	{ 340, &RelateManySelection, kCommandPreemptive },
	{ 349, &RelateTableSelections, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(RelationCommands, kRelationRows);
