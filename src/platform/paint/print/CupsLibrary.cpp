#include "platform/paint/print/CupsLibrary.h"

#include "platform/base/RuntimeModules.h"

#include <dlfcn.h>

namespace ulmo::cups {

namespace {

const Library* OpenLibrary()
{
	static Library library;
	void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	const bool bound = ResolveLibraryFunction(handle, "cupsGetDests2", library.fGetDests2) && ResolveLibraryFunction(handle, "cupsFreeDests", library.fFreeDests)
		&& ResolveLibraryFunction(handle, "cupsGetDest", library.fGetDest) && ResolveLibraryFunction(handle, "cupsCopyDestInfo", library.fCopyDestInfo)
		&& ResolveLibraryFunction(handle, "cupsFreeDestInfo", library.fFreeDestInfo) && ResolveLibraryFunction(handle, "cupsGetDestMediaCount", library.fGetDestMediaCount)
		&& ResolveLibraryFunction(handle, "cupsGetDestMediaByIndex", library.fGetDestMediaByIndex) && ResolveLibraryFunction(handle, "cupsCreateDestJob", library.fCreateDestJob)
		&& ResolveLibraryFunction(handle, "cupsStartDestDocument", library.fStartDestDocument) && ResolveLibraryFunction(handle, "cupsWriteRequestData", library.fWriteRequestData)
		&& ResolveLibraryFunction(handle, "cupsFinishDestDocument", library.fFinishDestDocument) && ResolveLibraryFunction(handle, "cupsCancelDestJob", library.fCancelDestJob)
		&& ResolveLibraryFunction(handle, "cupsAddOption", library.fAddOption) && ResolveLibraryFunction(handle, "cupsFreeOptions", library.fFreeOptions)
		&& ResolveLibraryFunction(handle, "cupsLastErrorString", library.fLastErrorString) && ResolveLibraryFunction(handle, "cupsGetOption", library.fGetOption)
		&& ResolveLibraryFunction(handle, "cupsSetServer", library.fSetServer);
	return bound ? &library : nullptr;
}

} // namespace

const Library* GetLibrary()
{
	static const Library* sLibrary = OpenLibrary();
	// The library keeps the server it found first; the default is looked up again.
	if (sLibrary)
		sLibrary->fSetServer(nullptr);
	return sLibrary;
}

} // namespace ulmo::cups
