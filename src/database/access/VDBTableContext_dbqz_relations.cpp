/*
 * Keeps the records of related tables in step with this table's current record, and reports or
 * sets which relations do so automatically. Loading has two phases: CollectRelatedOne and
 * CollectRelatedMany gather entries of a selection and a record while the other contexts keep
 * theirs, then ApplyRelatedEntries installs them. EnterRelationWalk and LeaveRelationWalk bracket
 * the gathering, and contexts inside such a walk are passed over. Sets of visited tables or
 * contexts end the recursion where relations form a circle. The rest fills fields from
 * one-records, saves them, and turns another table's selection into one of this table.
 */
#include "database/access/VDBTableContext_dbqz.h"

#include "database/access/FieldProperties.h"
#include "database/access/RelatedRecordChooser.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBRecord.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"

#include <algorithm>
#include <memory>

using namespace ulmo;

namespace {

// Relation states: the language numbers them 1 as the structure, 2 manual, 3 automatic; the
// engine 3, 2 and 1.
constexpr sLONG kEngineAutomatic = 1;
// The two numberings run in opposite directions, so a state must go through the conversion
// functions below; only manual is 2 in both.
constexpr sLONG kEngineManual = 2;
constexpr sLONG kEngineAsStructure = 3;

// Table access modes of the engine's related loads.
constexpr uBYTE kAccessReadOnly = 0;
// Any mode other than these two loads the related record with a lock.
constexpr uBYTE kAccessSkip = 255;

// Stands in while no chooser is installed: it takes the first record and never asks.
class FirstRecordChooser : public VRelatedRecordChooser {
public:
	sLONG ChooseRelatedRecord(const CDBQzSelection& inListed, VDBTableContext*, sWORD, sLONG, sLONG) override
	{
		return inListed.GetCount() > 0 ? 0 : -1;
	}
};

FirstRecordChooser sDefaultChooser;
// Borrowed, not owned: whoever installs a chooser must keep it alive until it is replaced or reset
// with null, which brings back the default.
VRelatedRecordChooser* sChooser = nullptr;

// The chooser's answer among the records it lists; -1 for none or one past them.
sLONG ChooseAmong(const CDBQzSelection& inFound, VDBTableContext* inTarget, sWORD inEndField, sLONG inOptionA, sLONG inOptionB)
{
	const sLONG chosen = GetRelatedRecordChooser().ChooseRelatedRecord(inFound, inTarget, inEndField, inOptionA, inOptionB);
	// With 3 records found, an answer of 2 stands and an answer of 3 becomes -1. Any negative
	// answer passes through, so callers test for below 0 rather than for -1.
	return chosen < std::min(inFound.GetCount(), kRelatedChooserLimit) ? chosen : -1;
}

VRefPtr<CDBQzRelation> RelationOfField(CDBQzTable* inTable, sWORD inField)
{
	VRefPtr<CDBQzField> field(inTable ? inTable->RetainField(inField) : nullptr, false);
	VRefPtr<CDBQzRelation> relation(field ? field->RetainRelation() : nullptr, false);
	// Relations of other kinds count as none here, so callers can rely on the field being the many
	// side's start field.
	if (relation && relation->GetKind() != DBR_MANY_TO_ONE)
		relation = nullptr;
	return relation;
}

bool IsAutomatic(sLONG inEngineState, bool inStructure)
{
	// A state set in the engine context wins over the structure: manual is false even if the
	// structure says automatic. Any other state follows the structure.
	if (inEngineState == kEngineAutomatic)
		return true;
	if (inEngineState == kEngineManual)
		return false;
	return inStructure;
}

// Many-to-one relations that start (inOutgoing) or end in the table.
std::vector<VRefPtr<CDBQzRelation>> RelationsOf(CDBQzTable* inTable, bool inOutgoing)
{
	std::vector<VRefPtr<CDBQzRelation>> relations;
	if (!inTable)
		return relations;
	if (inOutgoing)
		inTable->GetOutgoingRelations(relations);
	else
		inTable->GetIncomingRelations(relations);
	std::erase_if(relations, [](const VRefPtr<CDBQzRelation>& r) { return r->GetKind() != DBR_MANY_TO_ONE; });
	return relations;
}

uBYTE AccessModeOf(const std::vector<uBYTE>& inModes, sLONG inTable)
{
	// An empty list (a read-only database): the engine's default, a read-only load.
	if (inModes.empty())
		return kAccessReadOnly;
	// Table numbers start at 1 and the list at 0. In a list of two modes, table 2 takes the entry
	// at index 1, and table 3 has none and is skipped.
	return inTable >= 1 && size_t(inTable) <= inModes.size() ? inModes[size_t(inTable - 1)] : kAccessSkip;
}

sLONG EngineRelationStateFromLanguage(sLONG inState)
{
	switch (inState) {
		case 2: return kEngineManual;
		case 3: return kEngineAutomatic;
		// Everything but 2 and 3, including 0, becomes "as the structure"; SetFieldRelationState
		// therefore tests for 0, its "leave unchanged", before converting.
		default: return kEngineAsStructure;
	}
}

sLONG LanguageRelationStateFromEngine(sLONG inState)
{
	switch (inState) {
		case kEngineManual: return 2;
		case kEngineAutomatic: return 3;
		default: return 1;
	}
}

} // namespace

void SetRelatedRecordChooser(VRelatedRecordChooser* inChooser)
{
	sChooser = inChooser;
}

VRelatedRecordChooser& GetRelatedRecordChooser()
{
	return sChooser ? *sChooser : sDefaultChooser;
}

// What one relation found, held until the walk is over. When fRecord is set it is the first record
// of fSelection; ApplyRelatedEntries relies on this when it sets position 1.
struct VDBTableContext_dbqz_Table::RelatedEntry {
	sLONG fTable = 0;
	VRefPtr<CDBQzSelection> fSelection;
	VRefPtr<CDBQzRecord> fRecord;
};

// --- States

bool VDBTableContext_dbqz_Table::IsRelationOneAutomatic(sWORD inField) const
{
	VRefPtr<CDBQzRelation> relation = RelationOfField(fEngineTable.Get(), inField);
	if (!relation)
		return false;
	// The database context's switch is stronger than both the relation's own state and the
	// structure. Without an engine context the structure decides.
	if (fDatabaseContext && fDatabaseContext->GetAutomaticOneRelations())
		return true;
	CDBQzBaseContext* engine = GetEngineContext();
	return IsAutomatic(engine ? engine->GetRelationOneState(relation->GetNumber()) : kEngineAsStructure, relation->IsOneAutomatic());
}

bool VDBTableContext_dbqz_Table::IsRelationManyAutomatic(sWORD inField) const
{
	VRefPtr<CDBQzRelation> relation = RelationOfField(fEngineTable.Get(), inField);
	if (!relation)
		return false;
	if (fDatabaseContext && fDatabaseContext->GetAutomaticManyRelations())
		return true;
	CDBQzBaseContext* engine = GetEngineContext();
	return IsAutomatic(engine ? engine->GetRelationManyState(relation->GetNumber()) : kEngineAsStructure, relation->IsManyAutomatic());
}

sLONG VDBTableContext_dbqz_Table::GetFieldRelationOneState(sWORD inField) const
{
	VRefPtr<CDBQzRelation> relation = RelationOfField(fEngineTable.Get(), inField);
	CDBQzBaseContext* engine = GetEngineContext();
	// This is the relation's own state as set in the engine context, without regard to the
	// database context's switch. 0 means no many-to-one relation or no engine context.
	return relation && engine ? LanguageRelationStateFromEngine(engine->GetRelationOneState(relation->GetNumber())) : 0;
}

sLONG VDBTableContext_dbqz_Table::GetFieldRelationManyState(sWORD inField) const
{
	VRefPtr<CDBQzRelation> relation = RelationOfField(fEngineTable.Get(), inField);
	CDBQzBaseContext* engine = GetEngineContext();
	return relation && engine ? LanguageRelationStateFromEngine(engine->GetRelationManyState(relation->GetNumber())) : 0;
}

bool VDBTableContext_dbqz_Table::SetFieldRelationState(sWORD inField, sLONG inOne, sLONG inMany)
{
	VRefPtr<CDBQzRelation> relation = RelationOfField(fEngineTable.Get(), inField);
	CDBQzBaseContext* engine = GetEngineContext();
	if (!relation || !engine)
		return false;
	// Each side is set on its own and 0 leaves it alone: 3 for one and 0 for many makes the one
	// side automatic and does not touch the many side.
	if (inOne != 0)
		engine->SetRelationOneState(relation->GetNumber(), EngineRelationStateFromLanguage(inOne));
	if (inMany != 0)
		engine->SetRelationManyState(relation->GetNumber(), EngineRelationStateFromLanguage(inMany));
	return true;
}

void VDBTableContext_dbqz_Table::SetTableRelationStates(sLONG inState, bool inAlsoIncoming)
{
	CDBQzBaseContext* engine = GetEngineContext();
	if (!engine)
		return;
	sLONG state = EngineRelationStateFromLanguage(inState);
	if (inState != 0) {
		// The one states belong to the relations that start in this table, the many states to
		// those that end in it.
		for (auto& relation : RelationsOf(fEngineTable.Get(), true))
			engine->SetRelationOneState(relation->GetNumber(), state);
	}
	if (inAlsoIncoming) {
		for (auto& relation : RelationsOf(fEngineTable.Get(), false))
			engine->SetRelationManyState(relation->GetNumber(), state);
	}
}

bool VDBTableContext_dbqz_Table::HasAutomaticManyRelation(sWORD inField) const
{
	VRefPtr<CDBQzField> field(fEngineTable ? fEngineTable->RetainField(inField) : nullptr, false);
	if (!field)
		return false;
	std::vector<VRefPtr<CDBQzRelation>> relations;
	// Here the field is the end of the relations, the one side, while IsRelationManyAutomatic
	// takes the field at which a relation starts. One automatic relation among them is enough.
	field->GetIncomingRelations(relations);
	std::erase_if(relations, [](const VRefPtr<CDBQzRelation>& r) { return r->GetKind() != DBR_MANY_TO_ONE; });
	if (relations.empty())
		return false;
	if (fDatabaseContext && fDatabaseContext->GetAutomaticManyRelations())
		return true;
	CDBQzBaseContext* engine = GetEngineContext();
	for (auto& relation : relations) {
		if (IsAutomatic(engine ? engine->GetRelationManyState(relation->GetNumber()) : kEngineAsStructure, relation->IsManyAutomatic()))
			return true;
	}
	return false;
}

// --- Loading related records

VDBTableContext_dbqz_Table* VDBTableContext_dbqz_Table::ContextOfTable(sLONG inTableNumber) const
{
	if (!fDatabaseContext)
		return nullptr;
	// The pointer is borrowed from the database context. It is null when the table has no context
	// or one of another class, so callers must test it.
	return dynamic_cast<VDBTableContext_dbqz_Table*>(fDatabaseContext->GetTableContextByNumber(sWORD(inTableNumber), true));
}

void VDBTableContext_dbqz_Table::CollectRelatedOne(CDBQzRecord* inRecord, const std::vector<uBYTE>& inModes, std::vector<RelatedEntry>& ioEntries, std::set<sLONG>& ioVisited, bool inChoose)
{
	CDBQzTable* table = inRecord->GetTableDefinition();
	// On deeper levels the record belongs to another table, so its own context has to say whether
	// the relation is automatic.
	VDBTableContext_dbqz_Table* from = ContextOfTable(table->GetNumber());
	for (auto& relation : RelationsOf(table, true)) {
		if (!from || !from->IsRelationOneAutomatic(relation->GetStartField()->GetNumber()))
			continue;
		CDBQzTable* oneTable = relation->GetEndField()->GetTable();
		sLONG number = oneTable ? oneTable->GetNumber() : 0;
		uBYTE mode = AccessModeOf(inModes, number);
		// The table is marked last, so one that is skipped for its mode is not marked. Each table
		// gets one entry at most, from the path that reaches it first: with A to B, B to C and A
		// to C in that order, C comes from B's record.
		if (!oneTable || mode == kAccessSkip || !ioVisited.insert(number).second)
			continue;
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> found(relation->SelectOneRecords(inRecord, GetEngineContext(), &err), false);
		// An error costs only this relation; the loop goes on with the others.
		if (err != VE_OK) {
			vThrowError(err);
			continue;
		}
		// The entry is made even when nothing was found, because the empty selection must replace
		// the related table's old one.
		RelatedEntry entry{ number, found, nullptr };
		sLONG position = found->GetCount() > 0 ? 0 : -1;
		// Without choosing, the first record becomes current and the selection keeps all the
		// records found.
		if (inChoose && found->GetCount() > 1) {
			// The user's choice, alone in the selection; none chosen leaves no record.
			position = ChooseAmong(*found, ContextOfTable(number), relation->GetEndField()->GetNumber(), 0, 0);
			entry.fSelection = VRefPtr<CDBQzSelection>(new CDBQzSelection(oneTable), false);
			if (position >= 0)
				(void)entry.fSelection->AddRecord(found->GetRecordNumber(position), true);
		}
		if (position >= 0) {
			ErrorOr<VRefPtr<CDBQzRecord>> loaded = oneTable->LoadRecord(GetEngineContext(), found->GetRecordNumber(position), mode != kAccessReadOnly);
			if (loaded)
				entry.fRecord = loaded.ReleaseValue();
			else
				vThrowError(loaded.GetError());
		}
		// The vector gets a copy; the recursion below reads the local entry, which stays valid
		// when the vector grows.
		ioEntries.push_back(entry);
		// The one-record's own automatic one-records follow.
		if (entry.fRecord)
			CollectRelatedOne(entry.fRecord.Get(), inModes, ioEntries, ioVisited, inChoose);
	}
}

void VDBTableContext_dbqz_Table::CollectRelatedMany(CDBQzRecord* inRecord, const std::vector<uBYTE>& inModes, sWORD inField, bool inAll, std::vector<RelatedEntry>& ioEntries)
{
	bool allAutomatic = fDatabaseContext && fDatabaseContext->GetAutomaticManyRelations();
	CDBQzBaseContext* engine = GetEngineContext();
	for (auto& relation : RelationsOf(fEngineTable.Get(), false)) {
		// A field of 0 means every relation that ends in this table. With inAll the relations are
		// followed whether automatic or not.
		if (inField != 0 && relation->GetEndField()->GetNumber() != inField)
			continue;
		if (!inAll && !allAutomatic && !IsAutomatic(engine ? engine->GetRelationManyState(relation->GetNumber()) : kEngineAsStructure, relation->IsManyAutomatic()))
			continue;
		CDBQzTable* manyTable = relation->GetStartField()->GetTable();
		sLONG number = manyTable ? manyTable->GetNumber() : 0;
		uBYTE mode = AccessModeOf(inModes, number);
		// A relation from the table to itself is left out, since applying it would replace the
		// very selection whose record is being followed.
		if (!manyTable || mode == kAccessSkip || manyTable == fEngineTable.Get())
			continue;
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> found(relation->SelectManyRecords(inRecord, engine, &err), false);
		if (err != VE_OK) {
			vThrowError(err);
			continue;
		}
		RelatedEntry entry{ number, found, nullptr };
		if (found->GetCount() > 0) {
			// Only the first many-record is loaded; the others are present in the selection alone.
			// If loading fails the selection is still delivered, with no current record.
			ErrorOr<VRefPtr<CDBQzRecord>> loaded = manyTable->LoadRecord(engine, found->GetRecordNumber(0), mode != kAccessReadOnly);
			if (loaded)
				entry.fRecord = loaded.ReleaseValue();
			else
				vThrowError(loaded.GetError());
		}
		ioEntries.push_back(entry);
	}
}

void VDBTableContext_dbqz_Table::ApplyRelatedEntries(std::vector<RelatedEntry>& ioEntries)
{
	for (RelatedEntry& entry : ioEntries) {
		VDBTableContext_dbqz_Table* context = ContextOfTable(entry.fTable);
		// A context in the middle of its own walk must keep its selection and record, so its entry
		// is dropped.
		if (!context || context->IsInRelationWalk())
			continue;
		context->EndWalk();
		context->ReplaceSelection(entry.fSelection.Get());
		CDBQzRecord* current = context->GetCurrentEngineRecord();
		// A record held with its lock is not traded for the same one read-only.
		if (entry.fRecord && current && current->GetRecordNumber() == entry.fRecord->GetRecordNumber() && entry.fRecord->IsReadOnly() && !current->IsReadOnly())
			context->fPosition = 1;
		else if (entry.fRecord)
			context->SetCurrentRecordAt(1, entry.fRecord.Get());
		else
			context->SetCurrentRecordAt(0, nullptr);
	}
}

void VDBTableContext_dbqz_Table::LoadRelatedRecords(bool inOne, bool inMany, sLONG inMoveFlag)
{
	CDBQzRecord* record = GetCurrentEngineRecord();
	if ((!inOne && !inMany) || !record || !fDatabaseContext)
		return;
	std::vector<uBYTE> modes;
	if (fDatabaseContext->GetTableAccessModes(modes) != VE_OK)
		return;
	// The context's pointer is only borrowed; this reference keeps the record alive until the
	// entries are applied, even if the context lets go of it.
	VRefPtr<CDBQzRecord> keep(record);
	std::vector<RelatedEntry> entries;
	EnterRelationWalk();
	if (inOne) {
		// This table counts as visited from the start, so a circle of relations cannot come back
		// and replace its record. A move flag of 0 lets the chooser decide between several
		// one-records; any other value takes the first.
		std::set<sLONG> visited{ fEngineTable->GetNumber() };
		CollectRelatedOne(record, modes, entries, visited, inMoveFlag == 0);
	}
	if (inMany)
		CollectRelatedMany(record, modes, 0, false, entries);
	LeaveRelationWalk();
	// Applying comes after LeaveRelationWalk, when all relations have been followed from the old
	// state of the contexts.
	ApplyRelatedEntries(entries);
}

void VDBTableContext_dbqz_Table::LoadRelatedOneRecordsOf(CDBQzRecord* inRecord)
{
	CDBQzTable* table = inRecord ? inRecord->GetTableDefinition() : nullptr;
	std::vector<uBYTE> modes;
	if (!table || !fDatabaseContext || fDatabaseContext->GetTableAccessModes(modes) != VE_OK)
		return;
	VRefPtr<CDBQzRecord> keep(inRecord);
	std::vector<RelatedEntry> entries;
	// The record may belong to another table than this context's, so both tables are closed to the
	// walk. The first one-record is taken without asking the chooser.
	std::set<sLONG> visited{ table->GetNumber(), fEngineTable->GetNumber() };
	EnterRelationWalk();
	CollectRelatedOne(inRecord, modes, entries, visited, false);
	LeaveRelationWalk();
	ApplyRelatedEntries(entries);
}

void VDBTableContext_dbqz_Table::RelateManyForField(sWORD inField, sLONG)
{
	CDBQzRecord* record = GetCurrentEngineRecord();
	std::vector<uBYTE> modes;
	if (!record || !fDatabaseContext || fDatabaseContext->GetTableAccessModes(modes) != VE_OK)
		return;
	VRefPtr<CDBQzRecord> keep(record);
	std::vector<RelatedEntry> entries;
	EnterRelationWalk();
	// An explicit request: the relations are followed even when they are manual.
	CollectRelatedMany(record, modes, inField, true, entries);
	LeaveRelationWalk();
	ApplyRelatedEntries(entries);
}

void VDBTableContext_dbqz_Table::RelateManyAll()
{
	// Field 0 is the mark for all the relations.
	RelateManyForField(0, 0);
}

void VDBTableContext_dbqz_Table::RelateOneForField(sWORD inField, sLONG)
{
	VRefPtr<CDBQzRelation> relation = RelationOfField(fEngineTable.Get(), inField);
	CDBQzTable* oneTable = relation ? relation->GetEndField()->GetTable() : nullptr;
	VDBTableContext_dbqz_Table* target = oneTable ? ContextOfTable(oneTable->GetNumber()) : nullptr;
	CDBQzRecord* record = GetCurrentEngineRecord();
	// Without a current record, or when the relation leads back to this table, the related context
	// stays as it is.
	if (!target || target == this || !record)
		return;
	VError err = VE_OK;
	VRefPtr<CDBQzSelection> found(relation->SelectOneRecords(record, GetEngineContext(), &err), false);
	// Leaving before the replacement keeps the target's selection and record when the engine
	// reports an error.
	if (err != VE_OK) {
		vThrowError(err);
		return;
	}
	target->EndWalk();
	target->ReplaceSelection(found.Get());
	// With nothing found the target must also drop its record, which would otherwise no longer
	// belong to its empty selection.
	if (found->GetCount() > 0)
		target->GoToSelectedRecord(0, 0);
	else
		target->UnloadCurrentRecord(false);
}

VDBTableContext* VDBTableContext_dbqz_Table::GetRelatedTableContext(sWORD inField, sWORD* outEndField)
{
	if (outEndField)
		*outEndField = 0;
	VRefPtr<CDBQzRelation> relation = RelationOfField(fEngineTable.Get(), inField);
	CDBQzTable* oneTable = relation ? relation->GetEndField()->GetTable() : nullptr;
	if (!oneTable)
		return nullptr;
	// Set before the context is looked up, so the caller can get an end field together with a null
	// context and has to test both.
	if (outEndField)
		*outEndField = relation->GetEndField()->GetNumber();
	return ContextOfTable(oneTable->GetNumber());
}

// --- Entry auto-fill

void VDBTableContext_dbqz_Table::FillAutoFillFields()
{
	VDBQzTableProxy* proxy = GetTableProxy();
	VDBRecord* record = GetCurrentRecord();
	if (!proxy || !record || !GetCurrentEngineRecord())
		return;
	for (sWORD field = 1, count = CountFields(proxy); field <= count; ++field) {
		if (!FieldExists(proxy, field) || !IsRelationAutoFill(proxy, field))
			continue;
		sWORD endField = 0;
		VDBTableContext* related = GetRelatedTableContext(field, &endField);
		// Only a related record that is already current gives a value; nothing is loaded here. The
		// relation from the table to itself is passed over, as the record would be filled from
		// itself.
		if (!related || related == this || endField == 0 || !related->HasCurrentRecord())
			continue;
		// Values are copied only between fields whose type and length answers are equal; any other
		// field keeps its content.
		if (GetFieldTypeAndLength(proxy, field, nullptr, false) != GetFieldTypeAndLength(related->GetTableProxy(), endField, nullptr, false))
			continue;
		VValueSingle* value = nullptr;
		// Tells whether the value was handed over. The record takes ownership of what it is given,
		// so an owned value is passed on and a borrowed one is cloned first; otherwise two owners
		// would delete it.
		bool owned = false;
		if (related->GetCurrentRecord()->GetFieldVValue(endField, 0, &value, &owned) != VE_OK || !value)
			continue;
		(void)record->SetFieldVValue(field, owned ? value : value->CloneSingle(), kRecordTakeValue);
	}
}

// --- Choosing and assigning a one-record

bool VDBTableContext_dbqz_Table::RelateOneRecursive(CDBQzRelation* inRelation, bool inLoadMany, VDBTableContext_dbqz_Table* inTarget, sWORD inEndField, sLONG inOption, sLONG inChooserA, bool inRelateAlong, sLONG inChooserB, std::set<VDBTableContext*>& ioVisited, bool inMatchPattern)
{
	// Marks this context as busy while the relation is followed. No path returns early, so
	// LeaveRelationWalk at the end always matches it.
	EnterRelationWalk();
	bool result = true;
	// A context already visited is not moved again and the answer stays true, which ends a circle
	// without reporting a failure.
	if (ioVisited.insert(inTarget).second && inRelation && inTarget != this) {
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> found;
		if (CDBQzRecord* record = GetCurrentEngineRecord())
			found = VRefPtr<CDBQzSelection>(inMatchPattern ? inRelation->SelectOneRecordsMatching(record, GetEngineContext(), &err) : inRelation->SelectOneRecords(record, GetEngineContext(), &err), false);
		if (err != VE_OK) {
			vThrowError(err); // nothing loaded; the result stays as it was
		} else if (!found || found->GetCount() == 0) {
			result = false;
		} else {
			sLONG chosen = 0;
			// The chooser is asked only when there is a real choice; a single record is taken at
			// once.
			if (found->GetCount() > 1)
				chosen = ChooseAmong(*found, inTarget, inEndField, inChooserA, inChooserB);
			if (chosen < 0) {
				// Nothing chosen: no record stands for the relation.
				inTarget->UnloadCurrentRecord(false);
				result = false;
			} else if (inTarget->GoToRecord(found->GetRecordNumber(chosen), 0)) {
				// The target is reduced to the chosen record, so its selection does not still show
				// the records that were passed over.
				inTarget->SelectCurrentRecordOnly();
				if (inRelateAlong) {
					for (auto& next : RelationsOf(inTarget->GetEngineTable(), true)) {
						CDBQzTable* nextTable = next->GetEndField()->GetTable();
						VDBTableContext_dbqz_Table* nextTarget = nextTable ? ContextOfTable(nextTable->GetNumber()) : nullptr;
						// The pattern match is not passed on, so the wildcard counts only for the
						// field that was entered. A false answer ends the loop over the next
						// relations but leaves this level's result as it is.
						if (!nextTarget || !inTarget->RelateOneRecursive(next.Get(), inLoadMany, nextTarget, next->GetEndField()->GetNumber(), inOption, inChooserA, inRelateAlong, inChooserB, ioVisited))
							break;
					}
				}
			}
		}
	}
	if (inLoadMany)
		inTarget->LoadRelatedRecords(false, true, inRelateAlong ? 1 : 0);
	LeaveRelationWalk();
	return result;
}

bool VDBTableContext_dbqz_Table::RelateOneAndAssign(bool inLoadMany, sWORD inField, sLONG inOption, sLONG inChooserA, bool inRelateAlong, sLONG inChooserB)
{
	// Starting with this context in the set keeps a chain of relations from coming back and moving
	// the record that is being edited.
	std::set<VDBTableContext*> visited{ this };
	bool result = true;
	VRefPtr<CDBQzRelation> relation = RelationOfField(fEngineTable.Get(), inField);
	sWORD endField = 0;
	auto* target = relation ? dynamic_cast<VDBTableContext_dbqz_Table*>(GetRelatedTableContext(inField, &endField)) : nullptr;
	if (relation && target) {
		// The entered value may end with the wildcard: the chosen record's value replaces it.
		result = RelateOneRecursive(relation.Get(), false, target, endField, inOption, inChooserA, inRelateAlong, inChooserB, visited, true);
		// If the entry was "Lon" and the wildcard and the chosen record holds "London", the field
		// becomes "London". When nothing was found or chosen the entry stays as typed.
		if (result) {
			CDBQzRecord* one = target->GetCurrentEngineRecord();
			CDBQzRecord* current = GetCurrentEngineRecord();
			VValueSingle* value = one ? one->GetFieldValue(endField).ValueOr(nullptr) : nullptr;
			VValueSingle* field = current ? current->GetFieldValue(inField).ValueOr(nullptr) : nullptr;
			if (value && field) {
				// The clone is independent of the related record, which keeps its own value.
				// FromValue writes into the field's value directly, so TouchField has to tell the
				// record which field was changed.
				std::unique_ptr<VValueSingle> copy(value->CloneSingle());
				field->FromValue(*copy);
				current->TouchField(inField);
			} else {
				result = false;
			}
		}
	}
	// The many-records come last, because the assignment above can change the field they hang on.
	// The record is fetched again here for the same reason: the walk in between ran other code.
	if (inLoadMany) {
		std::vector<uBYTE> modes;
		CDBQzRecord* record = GetCurrentEngineRecord();
		if (record && fDatabaseContext && fDatabaseContext->GetTableAccessModes(modes) == VE_OK) {
			VRefPtr<CDBQzRecord> keep(record);
			std::vector<RelatedEntry> entries;
			CollectRelatedMany(record, modes, 0, false, entries);
			ApplyRelatedEntries(entries);
		}
	}
	return result;
}

// --- Walks over the related contexts

void VDBTableContext_dbqz_Table::CollectRelated(bool inOne, std::set<VDBTableContext*>& ioContexts)
{
	for (auto& relation : RelationsOf(fEngineTable.Get(), inOne)) {
		CDBQzTable* other = (inOne ? relation->GetEndField() : relation->GetStartField())->GetTable();
		VDBTableContext_dbqz_Table* context = other ? ContextOfTable(other->GetNumber()) : nullptr;
		// Inserting before the descent is what ends circles. With A to B, B to C and C to A, the
		// call for A collects B and C and stops when it meets A again.
		if (!context || context->IsInRelationWalk() || !ioContexts.insert(context).second)
			continue;
		context->CollectRelated(inOne, ioContexts);
	}
}

void VDBTableContext_dbqz_Table::CollectOneRelatedContexts(std::set<VDBTableContext*>& outContexts)
{
	outContexts.clear();
	// The context itself is put in only to stop circles and is taken out again, so the caller
	// receives just the others.
	outContexts.insert(this);
	CollectRelated(true, outContexts);
	outContexts.erase(this);
}

void VDBTableContext_dbqz_Table::CollectManyRelatedContexts(std::set<VDBTableContext*>& outContexts)
{
	outContexts.clear();
	outContexts.insert(this);
	CollectRelated(false, outContexts);
	outContexts.erase(this);
}

bool VDBTableContext_dbqz_Table::SaveRelatedFrom(std::set<VDBTableContext*>& ioVisited)
{
	for (auto& relation : RelationsOf(fEngineTable.Get(), true)) {
		CDBQzTable* oneTable = relation->GetEndField()->GetTable();
		VDBTableContext_dbqz_Table* context = oneTable ? ContextOfTable(oneTable->GetNumber()) : nullptr;
		if (!context || context == this || context->IsInRelationWalk() || !ioVisited.insert(context).second)
			continue;
		// A failed save counts only if there was a record to save; a context without one does not
		// stop the descent to its own one-records.
		if (!context->SaveEngineRecord(context->GetCurrentEngineRecord()) && context->GetCurrentEngineRecord())
			return false;
		// Depth first: a one-record is saved before those it relates to. The first failure ends
		// everything, and saves already made are not undone here.
		if (!context->SaveRelatedFrom(ioVisited))
			return false;
	}
	return true;
}

bool VDBTableContext_dbqz_Table::SaveRelatedOneRecords()
{
	// This table's own record is not saved here; marking its context as visited also keeps a
	// circle from doing so.
	std::set<VDBTableContext*> visited{ this };
	return SaveRelatedFrom(visited);
}

// --- Related selections

bool VDBTableContext_dbqz_Table::DeliverRelatedSelection(VDBLanguageContext* inContext, CDBQzSelection* inOther, CDBQzField* inField, const VQuerySettings& inSettings)
{
	CDBQzDatabase* database = fEngineTable ? fEngineTable->GetDatabase() : nullptr;
	if (!inOther || !database)
		return false;
	VError err = VE_OK;
	VQueryResult result;
	// Both calls turn the other table's selection into records of this table; with a field the
	// path through that field is prescribed, without one the database is given only the two ends.
	if (inField)
		result.fSelection = VRefPtr<CDBQzSelection>(database->RelateSelectionThroughField(GetEngineContext(), inOther, fEngineTable->GetNumber(), inField, &err), false);
	else
		result.fSelection = VRefPtr<CDBQzSelection>(database->RelateSelection(GetEngineContext(), inOther, fEngineTable->GetNumber(), &err), false);
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return ApplyQueryDestination(inContext, inSettings, result);
}

bool VDBTableContext_dbqz_Table::RelateSelectionFromTable(VDBLanguageContext* inContext, VDBTableContext* inOtherTable, const VQuerySettings& inSettings)
{
	CDBQzSelection* other = inOtherTable ? inOtherTable->GetCurrentSelection() : nullptr;
	return DeliverRelatedSelection(inContext, other, nullptr, inSettings);
}

bool VDBTableContext_dbqz_Table::RelateSelectionThroughField(VDBLanguageContext* inContext, sWORD inField, VDBTableContext* inOtherTable, const VQuerySettings& inSettings)
{
	CDBQzSelection* other = inOtherTable ? inOtherTable->GetCurrentSelection() : nullptr;
	CDBQzTable* fieldTable = inOtherTable ? inOtherTable->GetEngineTable() : nullptr;
	// The field number belongs to the other table, so it is looked up there and not in this
	// context's table. An unknown field answers false and the destination is not written.
	VRefPtr<CDBQzField> field(fieldTable ? fieldTable->RetainField(inField) : nullptr, false);
	return field && DeliverRelatedSelection(inContext, other, field.Get(), inSettings);
}
