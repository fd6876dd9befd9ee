// What the database context does for language code that the engine runs.

#include "database/access/VDBBaseContext.h"

#include "database/access/VDBRecord.h"
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "platform/engine/DBQzLanguageExpression.h"

using namespace ulmo;

void VDBTableContext::TakeEngineRecord(CDBQzRecord* inRecord)
{
	VDBRecord* current = GetCurrentRecord();
	// When the current record already wraps this engine record it is kept, so the language goes on
	// with the same VDBRecord object.
	if (current && current->GetEngineRecord() == inRecord)
		return;
	// The false hands the new object's first reference to the smart pointer, which drops it on
	// return.
	VRefPtr<VDBRecord> record(new VDBRecord_dbqz(this, inRecord), false);
	TakeRecord(record.Get());
}

void VDBBaseContext::ApplyEngineCurrents(const std::vector<DBQzCurrentEntry>& inCurrents)
{
	for (const DBQzCurrentEntry& entry : inCurrents) {
		// Contexts are made when missing, so a table the process has not used yet also gets its
		// currents.
		VDBTableContext* table = GetTableContextByNumber(sWORD(entry.fTable), true);
		if (!table)
			continue;
		// Only an engine-backed context takes a selection, and one already in place is not set
		// again. A null selection or record in the entry leaves the table's own.
		if (auto* engineTable = dynamic_cast<VDBTableContext_dbqz_Table*>(table); engineTable && entry.fSelection && engineTable->GetCurrentSelection() != entry.fSelection)
			engineTable->SetCurrentSelection(entry.fSelection);
		if (entry.fRecord)
			table->TakeEngineRecord(entry.fRecord);
	}
}
