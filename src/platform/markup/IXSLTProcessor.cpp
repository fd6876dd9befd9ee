/*
 * Loads the XSLT module on the first call and gives later callers the same library pointer, or the
 * same failure text. The statics are written inside the call_once, and a thread that arrives
 * during the load waits for it, so they can be read afterwards without a lock.
 */
#include "platform/markup/IXSLTProcessor.h"

#include "platform/base/VXMLParsers.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace ulmo {

IXSLTLibrary* GetXSLTLibrary(VString* outWhy)
{
	static std::once_flag sOnce;
	static IXSLTLibrary* sLibrary = nullptr;
	static VString sWhy;
	std::call_once(sOnce, [] {
		// Installed beside the XML parser module, in the runtime library's folder.
		const std::string parsers = GetXMLParsersModulePath();
		// A plain return counts as done for the once_flag, so a failed load is not tried again in
		// this process.
		if (parsers.empty()) {
			sWhy = "the runtime library's folder is unknown";
			return;
		}
		const std::string path = (std::filesystem::path(parsers).parent_path() / kXSLTModuleName).string();
		// Never closed: the XSLT library keeps process-wide state once started.
		void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (!module) {
			const char* why = dlerror();
			sWhy = VString("the XSLT module cannot be loaded: ") + VString(why ? why : path.c_str());
			return;
		}
		using Entry = IXSLTLibrary* (*)();
		auto entry = reinterpret_cast<Entry>(dlsym(module, kXSLTModuleEntry));
		sLibrary = entry ? entry() : nullptr;
		if (!sLibrary)
			sWhy = entry ? VString("the XSLT library could not start") : VString("the XSLT module has no entry ") + VString(kXSLTModuleEntry);
	});
	if (!sLibrary && outWhy)
		*outWhy = sWhy;
	return sLibrary;
}

} // namespace ulmo
