/*
 * Copies the names of a database's structure into a list the code parser can search. It walks the
 * table slots, adds each main table before its fields, and follows subtable fields one level down
 * through the engine table that stores them.
 */
#include "language/parser/StructureCodeNames.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"

#include <vector>

using namespace ulmo;

void AddStructureCodeNames(VQzDatabase* inDatabase, VListCodeDatabase& ioNames)
{
	if (!inDatabase)
		return;
	for (sWORD n = 1; n <= inDatabase->CountTableSlots(); ++n) {
		VDBQzTableProxy* proxy = inDatabase->GetTableProxy(n);
		// Slots may be empty, and subtables are left out here because they are reached through
		// their parent's field.
		if (!proxy || proxy->GetParent() || IsSubtableStorage(proxy))
			continue;
		VString name;
		GetTableName(proxy, name);
		ioNames.AddTable(n, name);
		std::vector<sWORD> fields;
		proxy->GetFieldNumbers(fields);
		for (sWORD field : fields) {
			GetFieldName(proxy, field, name);
			VDBQzTableProxy* subtable = proxy->GetSubtableProxyOfField(field);
			CDBQzTable* storage = subtable ? subtable->GetEngineTable() : nullptr;
			if (!subtable) {
				ioNames.AddField(n, field, name);
				continue;
			}
			// Without a storage table there is no number to list the subfields under, so the field
			// is left out too.
			if (!storage)
				continue;
			// The subfields are listed under the storage table's number, which no main
			// table has; code reaches them as [Table]Subtable'Field.
			sWORD storageNumber = sWORD(storage->GetNumber());
			ioNames.AddField(n, field, name, storageNumber);
			std::vector<sWORD> subfields;
			subtable->GetFieldNumbers(subfields);
			for (sWORD subfield : subfields) {
				// RetainField can yield null, which is tested before the kind is read.
				VRefPtr<CDBQzField> engineField(storage->RetainField(subfield), false);
				if (!engineField || engineField->GetKind() == DBK_SUBTABLE_KEY || subtable->GetSubtableProxyOfField(subfield))
					continue; // the owner is the engine's; one level
				GetFieldName(subtable, subfield, name);
				ioNames.AddField(storageNumber, subfield, name);
			}
		}
	}
}
