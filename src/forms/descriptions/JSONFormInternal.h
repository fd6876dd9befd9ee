#pragma once

// Helpers shared by the sources of the JSON form family.

#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VJSONObject.h"

namespace ulmo {
class VFileSystemNamespace;
}

// A 16-bit number property (a JSON number only: truncated, then cut to 16 bits).
inline bool ReadShortNumber(const ulmo::VJSONObject& inObject, const char* inName, ulmo::sWORD& ioValue)
{
	return inObject.GetPropertyAsShort(inName, ioValue);
}

inline IFormList* FormListOfProject(VQzDatabase& inDatabase) { return inDatabase.GetProjectFormList(); }
inline IFormList* FormListOfTable(VQzDatabase& inDatabase, VDBQzTableProxy* inTable) { return inDatabase.GetTableFormList(inTable->GetNumber()); }
inline ulmo::VFileSystemNamespace* NamespaceOf(VQzDatabase* inDatabase) { return inDatabase ? inDatabase->GetFileSystemNamespace() : nullptr; }
