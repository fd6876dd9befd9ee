#include "platform/paint/print/CupsLibrary.h"

#include <dlfcn.h>

namespace ulmo::cups {

namespace {

template<class F>
bool Bind(void* inLibrary, const char* inName, F& outFunction)
{
	outFunction = reinterpret_cast<F>(::dlsym(inLibrary, inName));
	return outFunction != nullptr;
}

const Library* OpenLibrary()
{
	static Library library;
	void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	const bool bound = Bind(handle, "cupsGetDests2", library.fGetDests2) && Bind(handle, "cupsFreeDests", library.fFreeDests)
		&& Bind(handle, "cupsGetDest", library.fGetDest) && Bind(handle, "cupsCopyDestInfo", library.fCopyDestInfo)
		&& Bind(handle, "cupsFreeDestInfo", library.fFreeDestInfo) && Bind(handle, "cupsGetDestMediaCount", library.fGetDestMediaCount)
		&& Bind(handle, "cupsGetDestMediaByIndex", library.fGetDestMediaByIndex) && Bind(handle, "cupsCreateDestJob", library.fCreateDestJob)
		&& Bind(handle, "cupsStartDestDocument", library.fStartDestDocument) && Bind(handle, "cupsWriteRequestData", library.fWriteRequestData)
		&& Bind(handle, "cupsFinishDestDocument", library.fFinishDestDocument) && Bind(handle, "cupsCancelDestJob", library.fCancelDestJob)
		&& Bind(handle, "cupsAddOption", library.fAddOption) && Bind(handle, "cupsFreeOptions", library.fFreeOptions)
		&& Bind(handle, "cupsLastErrorString", library.fLastErrorString) && Bind(handle, "cupsGetOption", library.fGetOption)
		&& Bind(handle, "cupsSetServer", library.fSetServer);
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
