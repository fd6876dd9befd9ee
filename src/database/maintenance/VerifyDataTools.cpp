/*
 * Drives the engine's raw database through the structure checks, then through either the project's
 * own check or the data checks, and writes the steps as log elements by way of GenericDataTools.
 * The setters fill the options that DoOperation reads, so they have to be called before it runs.
 * The project check gives the raw database up, which is why it and the record and index checks
 * exclude each other in one run. The stop state is looked at between stages and in the method,
 * table and index loops.
 */
#include "database/maintenance/VerifyDataTools.h"

#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/VMaintenanceTools.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "security/VSecurityManager.h"
#include "values/tokens/VQzTokens.h"

#include "platform/base/VFile.h"

using namespace ulmo;

namespace {

// Ids of string lists and of items in them: Title looks the step titles up in list 8009, while the
// entry numbers go to the log together with list 8011 and are not turned into text here.
constexpr sLONG kStepTitles = 8009;
constexpr sLONG kStructureTitle = 8;
constexpr sLONG kGlobalTitle = 9;
constexpr sLONG kRecordsTitle = 2;
constexpr sLONG kIndexesTitle = 3;
constexpr sLONG kEntries = 8011;
constexpr sLONG kTableNotChecked = 13;
constexpr sLONG kTableFailed = 14;
constexpr sLONG kTableCanceled = 19;
constexpr sLONG kProjectTitle = 10;
constexpr sLONG kProjectNotOpened = 12;
constexpr sLONG kMethodNotRead = 15;
constexpr sLONG kMethodListNotRead = 16;
// These two are values for SetPhase, not string items, so the 8 here has nothing to do with the 8
// of kStructureTitle.
constexpr sLONG kRecordsPhase = 4;
constexpr sLONG kIndexesPhase = 8;
constexpr sLONG kSecurityEntries = 8020;

// The project check's entries, into the tool's log; it only reads.
class VToolLogEntries : public IMaintenanceTools {
public:
	explicit VToolLogEntries(GenericDataTools& inTool)
		: fTool(inTool)
	{}
	bool WantsWriteAccess() const override { return false; }
	// The tool takes the second name as a pointer, so it gets one here even when the name is
	// empty, unlike the entries VerifyProject writes without a second name.
	void WriteErrorEntry(sLONG inList, sLONG inItem, const VString& inName, const VString& inName2) override { fTool.WriteErrorEntry(inList, inItem, inName, &inName2); }
	void WriteWarningEntry(sLONG inList, sLONG inItem, const VString& inName, const VString& inName2) override { fTool.WriteWarningEntry(inList, inItem, inName, &inName2); }

private:
	// Held by reference, so the tool must outlive this adapter; it does in VerifyProject, where
	// the adapter is a local of the tool's own method.
	GenericDataTools& fTool;
};

// The users and groups' faults, into the tool's log: reported ones as errors, repaired ones
// as warnings.
class VSecurityLogEntries : public ISecurityVerifyLog {
public:
	explicit VSecurityLogEntries(GenericDataTools& inTool)
		: fTool(inTool)
	{}
	void WriteEntry(const VSecurityVerifyEntry& inEntry) override
	{
		if (inEntry.fRepaired)
			fTool.WriteWarningEntry(kSecurityEntries, inEntry.fMessage, inEntry.fName, &inEntry.fName2);
		else
			fTool.WriteErrorEntry(kSecurityEntries, inEntry.fMessage, inEntry.fName, &inEntry.fName2);
	}

private:
	GenericDataTools& fTool;
};

// A store that has its users and groups verifies them; one that never had them (the next
// open makes them) has nothing to verify. The store is only read.
void VerifyUsersAndGroups(CPseudoResContainer* inStore, GenericDataTools& ioTool)
{
	// Part 0 alone decides whether there is something to verify; without it no manager is made and
	// no entry is written.
	if (!inStore->HasResource(kSecurityPartType, 0))
		return;
	VRefPtr<VSecurityManager> manager(new VSecurityManager(inStore), false);
	for (sLONG part = 0; part <= 1; ++part)
		(void)manager->LoadPart(part);
	VSecurityLogEntries entries(ioTool);
	(void)manager->VerifyAndRepair(false, &entries);
}

VString Title(sLONG inIndex)
{
	VString text;
	GetListStringOrId(kStepTitles, inIndex, text);
	return text;
}

} // namespace

void VerifyDataTools::SetObjects(sLONG inObjects)
{
	// 0 becomes 12 = 8 + 4, which sets fRecords and fIndexes and clears fSingleCheck. 20 = 16 + 4
	// sets fSingleCheck and fRecords, of which DoOperation then heeds only the first. A call
	// overwrites all three flags, including what the single setters left there.
	if (inObjects == 0)
		inObjects = 12;
	fSingleCheck = (inObjects & 16) != 0;
	fRecords = (inObjects & 4) != 0;
	fIndexes = (inObjects & 8) != 0;
}

void VerifyDataTools::SetIndexFields(const std::vector<std::pair<sLONG, sLONG>>& inFields)
{
	// The pairs are split into two lists of equal length, and position i in both makes one pair
	// again in VerifyIndexes. Clearing first lets a new call replace the former choice, and an
	// empty one goes back to the indexes of every table.
	fIndexTables.clear();
	fIndexFields.clear();
	for (const auto& [table, field] : inFields) {
		fIndexTables.push_back(table);
		fIndexFields.push_back(field);
	}
}

// The three structure checks share one log element, which is closed whether they pass, fail or are
// stopped. A stop skips the stages not yet begun, and its own error is then returned in place of
// the engine's.
VError VerifyDataTools::DoOperation()
{
	IDBQzRawDataBase* base = GetRawBase();
	VDataToolsIntfFeedback* feedback = GetFeedback();
	VError result = VE_OK;
	// The engine's complete check replaces all the steps below, so the record, index and project
	// options have no effect with it.
	if (fSingleCheck) {
		result = base->CheckAll(feedback, 0);
	} else {
		WriteStep(Title(kStructureTitle));
		result = base->CheckStruct_DataSegs(feedback);
		if (result != VE_OK)
			ReportError("CheckStruct_DataSegs failed with error code %d", int(NATIVE_ERRCODE_FROM_VERROR(result)));
		if (!IsStopped()) {
			result = base->CheckStruct_Elems(feedback);
			if (result != VE_OK)
				ReportError("CheckStruct_Elems failed with error code %d", int(NATIVE_ERRCODE_FROM_VERROR(result)));
		}
		// A data file that belongs to another structure ends the structure checks here and also
		// rules out the data checks further down, but not the project check. Any other error is
		// reported and the run carries on.
		if (!IsStopped() && result != VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE) {
			result = base->CheckStruct_RecordsAndIndexes(feedback);
			if (result != VE_OK)
				ReportError("CheckStruct_RecordsAndIndexes failed with error code %d", int(NATIVE_ERRCODE_FROM_VERROR(result)));
		}
		EndLogElement();
		// With the structure option the project is checked in place of the data. VerifyProject
		// releases the raw database, so base must not be used after it.
		if (!IsStopped() && GetStructureOption()) {
			VerifyProject();
			ReportDone(0, 0);
		} else if (!IsStopped() && result != VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE && !GetDataPath().empty()) {
			// Reached only with a data path; a run on a structure alone ends after the structure
			// checks.
			WriteStep(Title(kGlobalTitle));
			result = base->CheckData_Global(feedback);
			EndLogElement();
			SetPhase(kRecordsPhase);
			if (!IsStopped() && fRecords)
				VerifyRecords();
			SetPhase(kIndexesPhase);
			if (!IsStopped() && fIndexes)
				VerifyIndexes();
		}
	}
	if (IsStopped())
		return GetStopError();
	return result;
}

void VerifyDataTools::VerifyProject()
{
	// The structure's resources, read by their own store: the raw base gives the file up first.
	ReleaseRawBase();
	// The step is opened before the store, so that a store that cannot be opened leaves its error
	// inside the project's own log element.
	WriteStep(Title(kProjectTitle));
	VRefPtr<VFile> file(new VFile(VString(GetStructurePath().c_str())), false);
	CPseudoResManager manager;
	CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, true);
	if (!store) {
		WriteErrorEntry(kEntries, kProjectNotOpened, VString());
	} else {
		VToolLogEntries entries(*this);
		(void)CheckDuplicateResources(store, entries);
		VerifyMethodCode(store);
		VerifyUsersAndGroups(store, *this);
		// Comes last because the three checks above all read from the store.
		store->CloseAndDelete(false);
	}
	EndLogElement();
}

void VerifyDataTools::VerifyMethodCode(CPseudoResDBQz* inStore)
{
	// The method list and the tokens are reached through a local database object set over the
	// store, which gets its container before InitMethodList is called. Without a list there is
	// nothing to walk, so one entry is written and the check ends.
	VQzDatabase database(inStore->GetResourceDatabase());
	database.SetResourceContainer(inStore);
	if (!database.InitMethodList()) {
		WriteErrorEntry(kEntries, kMethodListNotRead, VString());
		return;
	}
	VMethodList_resource* list = database.GetMethodList();
	for (sLONG n = 1, count = list->CountMethods(); n <= count && !IsStopped(); ++n) {
		MethodListEntry entry;
		if (!list->GetEntry(n, entry))
			continue;
		sWORD err = 0;
		// Retaining the tokens is the test itself: they are released again at the end of each
		// turn, and a null result alone makes an entry.
		VRefPtr<VQzTokens> tokens(database.RetainMethodTokens(entry.GetCodeID(), &err), false);
		if (!tokens) {
			VString name;
			entry.GetName(name);
			WriteErrorEntry(kEntries, kMethodNotRead, name);
		}
	}
}

// Both the returned error and the ok flag can signal failure. On false the callers skip their
// loops and do not use the list.
bool VerifyDataTools::CountTables(std::vector<sLONG>& outTables)
{
	bool ok = false;
	VError err = GetRawBase()->CountTables(outTables, ok, GetFeedback());
	if (err != VE_OK || !ok) {
		ReportError("CountTables failed");
		return false;
	}
	return true;
}

void VerifyDataTools::VerifyRecords()
{
	WriteStep(Title(kRecordsTitle));
	// Works on a copy, so that a list filled in by CountTables does not become the chosen one for
	// a later run.
	std::vector<sLONG> tables = fRecordTables;
	if (!tables.empty() || CountTables(tables)) {
		for (sLONG table : tables) {
			GetFeedback()->SetObjectNumber(table, 0);
			VString name;
			bool ok = false;
			(void)GetRawBase()->GetTableInfo(table, name, ok, GetFeedback());
			WriteStep(name);
			VError result = GetRawBase()->CheckData_OneTable(table, GetFeedback());
			const VString number = VString::Printf("%d", int(NATIVE_ERRCODE_FROM_VERROR(result)));
			// The order of the cases counts: a table absent from the data is only a warning, a
			// stop is written as canceled rather than failed, and what is left is a failure with
			// its code.
			if (result == VE_DBQZ_TABLE_NOT_IN_DATA)
				WriteWarningEntry(kEntries, kTableNotChecked, name);
			else if (result == VE_USER_ABORT || (IsStopped() && result == GetStopError()))
				WriteErrorEntry(kEntries, kTableCanceled, name);
			else if (result != VE_OK)
				WriteErrorEntry(kEntries, kTableFailed, name, &number);
			// Closed before the stop is looked at, so a canceled table leaves the log balanced;
			// ReportDone is then called only for tables finished without a stop.
			EndLogElement();
			if (IsStopped())
				break;
			ReportDone(table, 0);
		}
	}
	EndLogElement();
}

// Each index gets its own log element, opened even when its description cannot be read, so that
// the error stands inside it. Such an index is not checked, and the next one follows.
void VerifyDataTools::VerifyIndexList(const std::vector<sLONG>& inIndexes)
{
	for (sLONG index : inIndexes) {
		VString name;
		sLONG table = 0;
		std::vector<sLONG> fields;
		bool ok = false;
		VError err = GetRawBase()->GetIndexInfo(index, name, table, fields, ok, GetFeedback());
		WriteStep(name);
		if (err != VE_OK || !ok) {
			ReportError("GetIndexInfo failed for index %d, error code is %d", int(index), int(NATIVE_ERRCODE_FROM_VERROR(err)));
		} else {
			GetFeedback()->SetObjectNumber(index, 0);
			VError result = GetRawBase()->CheckData_OneIndex(index, GetFeedback());
			if (result != VE_OK)
				ReportError("CheckData_OneIndex failed for index %d, error code is %d", int(index), int(NATIVE_ERRCODE_FROM_VERROR(result)));
			if (IsStopped()) {
				// The break skips the EndLogElement at the foot of the loop, so the element is
				// closed here; VerifyIndexes closes the outer one.
				EndLogElement();
				break;
			}
			ReportDone(index, 0);
		}
		EndLogElement();
	}
}

void VerifyDataTools::VerifyIndexes()
{
	WriteStep(Title(kIndexesTitle));
	IDBQzRawDataBase* base = GetRawBase();
	if (!fIndexTables.empty() && !fIndexFields.empty()) {
		// The pairs (3, 1) and (3, 4) are held as tables {3, 3} and fields {1, 4} and give two
		// lookups in table 3. A field without indexes yields an empty list and adds no log
		// element.
		const size_t count = std::min(fIndexTables.size(), fIndexFields.size());
		for (size_t i = 0; i < count && !IsStopped(); ++i) {
			VString name;
			sLONG number = 0;
			std::vector<sLONG> indexes;
			bool ok = false;
			VError err = base->GetFieldInfo(fIndexTables[i], fIndexFields[i], name, number, indexes, ok, GetFeedback());
			if (err != VE_OK || !ok)
				ReportError("GetFieldInfo failed for table %d field %d, error code is %d", int(fIndexTables[i]), int(fIndexFields[i]), int(NATIVE_ERRCODE_FROM_VERROR(err)));
			else
				VerifyIndexList(indexes);
		}
	} else {
		std::vector<sLONG> tables = fIndexTables;
		const bool chosen = !tables.empty();
		// Without chosen fields each table is asked for its own indexes; a table whose list cannot
		// be read is reported and passed over.
		if (chosen || CountTables(tables)) {
			for (sLONG table : tables) {
				std::vector<sLONG> indexes;
				bool ok = false;
				VError err = base->GetTableIndexes(table, indexes, ok, GetFeedback());
				if (err != VE_OK || !ok)
					ReportError("GetTableIndexes failed for table %d, error code is %d", int(table), int(NATIVE_ERRCODE_FROM_VERROR(err)));
				else
					VerifyIndexList(indexes);
				if (IsStopped())
					break;
				if (chosen)
					ReportDone(table, 0);
			}
		}
	}
	EndLogElement();
}
