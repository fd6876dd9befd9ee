/*
 * Registers a database's table and field names, each under its number, with the name database the
 * parser uses. Subtables and the tables that store their records are passed over.
 */
#include "database/access/StructureCodeNames.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"
#include "language/parser/VListCodeDatabase.h"

#include <vector>

using namespace ulmo;

void AddStructureCodeNames(VQzDatabase* inDatabase, VListCodeDatabase& ioNames)
{
	if (!inDatabase)
		return;
	// Slots run from 1 and may be empty, so a null proxy is skipped while n stays the table's
	// number.
	for (sWORD n = 1; n <= inDatabase->CountTableSlots(); ++n) {
		VDBQzTableProxy* proxy = inDatabase->GetTableProxy(n);
		if (!proxy || proxy->GetParent() || IsSubtableStorage(proxy))
			continue;
		VString name;
		GetTableName(proxy, name);
		ioNames.AddTable(n, name);
		std::vector<sWORD> fields;
		proxy->GetFieldNumbers(fields);
		for (sWORD field : fields) {
			if (proxy->GetSubtableProxyOfField(field))
				continue;
			GetFieldName(proxy, field, name);
			ioNames.AddField(n, field, name);
		}
	}
}
