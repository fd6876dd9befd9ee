#pragma once

// The form layout's export into a resource file, as the form editor's layout export gives it;
// that export is not built here, so this writes the form's stored layout as it is.

#include "runtime/memory/MemHandles.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

class VDBQzTableProxy;
class VQzDatabase;

// Into the current resource file: the stored layout ('FOQz' of the form identifier, in the
// database's resources) as 'FOQz' numbered inNextResource (1 when 0), named after the form's
// record. The next free resource number; inNextResource unchanged (1 when it was 0) when the
// form has no stored layout or the file takes nothing.
ulmo::sLONG ExportFormLayoutToResourceFile(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, ulmo::sLONG inFormID, ulmo::sLONG inMethodID, ulmo::sLONG inNextResource,
	const ulmo::uBYTE* inRecord, const ulmo::VString& inFileName);
