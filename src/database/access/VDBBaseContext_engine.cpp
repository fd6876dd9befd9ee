// What the database context does for language code that the engine runs.

#include "database/access/VDBBaseContext.h"

#include "database/access/VDBRecord.h"
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "platform/engine/DBQzLanguageExpression.h"

using namespace ulmo;

void VDBBaseContext::ApplyEngineCurrents(const std::vector<DBQzCurrentEntry>& inCurrents)
{
	for (const DBQzCurrentEntry& entry : inCurrents) {
		VDBTableContext* table = GetTableContextByNumber(sWORD(entry.fTable), true);
		if (!table)
			continue;
		if (auto* engineTable = dynamic_cast<VDBTableContext_dbqz_Table*>(table)) {
			if (entry.fSelection && engineTable->GetCurrentSelection() != entry.fSelection)
				engineTable->SetCurrentSelection(entry.fSelection);
			// The position follows the record: its place in the selection, not the old one's.
			if (entry.fRecord && engineTable->GetCurrentEngineRecord() != entry.fRecord)
				engineTable->TakeEngineRecord(entry.fRecord);
			continue;
		}
		VDBRecord* current = table->GetCurrentRecord();
		if (entry.fRecord && (!current || current->GetEngineRecord() != entry.fRecord)) {
			VRefPtr<VDBRecord> record(new VDBRecord_dbqz(table, entry.fRecord), false);
			table->SetCurrentRecord(record.Get());
		}
	}
}
