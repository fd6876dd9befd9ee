/*
 * Finds the DOM entry in the module GetXMLParsers loaded and keeps the wrapper, or the reason
 * there is none, for the whole process.
 */
#include "platform/markup/IXMLDomWrapper.h"

#include "platform/base/VXMLParsers.h"

#include <dlfcn.h>

#include <mutex>

namespace ulmo {

IXMLDomWrapper* GetXMLDomWrapper(VString* outWhy)
{
	static std::once_flag sOnce;
	static IXMLDomWrapper* sWrapper = nullptr;
	static VString sWhy;
	// A failure is kept too: later calls do not retry and report the same sWhy.
	std::call_once(sOnce, [] {
		// The parsers' module: loading it starts the library once for both.
		if (!GetXMLParsers(&sWhy))
			return;
		std::string path = GetXMLParsersModulePath();
		// RTLD_NOLOAD yields a handle only if the module is already loaded.
		void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
		using Entry = IXMLDomWrapper* (*)();
		auto entry = module ? reinterpret_cast<Entry>(dlsym(module, kXMLDomEntry)) : nullptr;
		sWrapper = entry ? entry() : nullptr;
		if (!sWrapper)
			sWhy = VString("the XML module has no DOM entry ") + VString(kXMLDomEntry);
	});
	if (!sWrapper && outWhy)
		*outWhy = sWhy;
	return sWrapper;
}

} // namespace ulmo
