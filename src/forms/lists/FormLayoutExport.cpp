#include "forms/lists/FormLayoutExport.h"

#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "resources/CPseudoResContainer.h"

#include "platform/emulation/MacResources.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

sLONG ExportFormLayoutToResourceFile(VQzDatabase* inDatabase, VDBQzTableProxy*, sLONG inFormID, sLONG, sLONG inNextResource, const uBYTE* inRecord, const VString&)
{
	const sLONG next = inNextResource == 0 ? 1 : inNextResource;
	CPseudoResContainer* container = inDatabase ? inDatabase->GetResourceContainer() : nullptr;
	if (!container || inFormID == 0 || next > 32767)
		return next;
	int16_t error = 0;
	MemHandle layout = container->GetResource(kFormLayoutResType, inFormID, &error);
	if (!layout)
		return next;
	const Size size = GetHandleSize(layout);
	Handle copy = NewHandle(size);
	if (!copy)
		return next;
	std::memcpy(*copy, *layout, size_t(size));
	// The record's name is a Pascal string at its start.
	unsigned char name[256] = {};
	if (inRecord)
		std::memcpy(name, inRecord, size_t(std::min<unsigned>(inRecord[0], 31u)) + 1);
	AddResource(copy, kFormLayoutResType, int16_t(next), name);
	if (ResError() != noErr) {
		DisposeHandle(copy);
		return next;
	}
	WriteResource(copy);
	return next + 1;
}
