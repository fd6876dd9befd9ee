#include "platform/base/VXMLParsers.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace ulmo {

namespace {

using EntryFunction = IXMLParsers* (*)();

// The folder of the library this code is linked into: the module is installed beside it, not
// beside the program, which may be a copy anywhere.
std::string RuntimeLibraryFolder()
{
	Dl_info info{};
	if (dladdr(reinterpret_cast<void*>(&GetXMLParsers), &info) == 0 || !info.dli_fname)
		return std::string();
	std::error_code ec;
	std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
	return ec ? std::string() : library.parent_path().string();
}

} // namespace

IXMLParsers* LoadXMLParsersModule(const std::string& inPath, VString& outWhy)
{
	outWhy.Clear();
	// Never closed once it answers: the parser library keeps process-wide state once started.
	void* module = dlopen(inPath.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!module) {
		const char* why = dlerror();
		outWhy = VString("the XML parser module cannot be loaded: ") + VString(why ? why : inPath.c_str());
		return nullptr;
	}
	auto entry = reinterpret_cast<EntryFunction>(dlsym(module, kXMLParsersEntry));
	IXMLParsers* parsers = entry ? entry() : nullptr;
	if (!parsers) {
		outWhy = entry ? VString("the XML parser could not start") : VString("the XML parser module has no entry ") + VString(kXMLParsersEntry);
		dlclose(module);
	}
	return parsers;
}

std::string GetXMLParsersModulePath()
{
	std::string folder = RuntimeLibraryFolder();
	return folder.empty() ? folder : folder + "/" + kXMLParsersModuleName;
}

IXMLParsers* GetXMLParsers(VString* outWhy)
{
	static std::once_flag sOnce;
	static IXMLParsers* sParsers = nullptr;
	static VString sWhy;
	std::call_once(sOnce, [] {
		std::string folder = RuntimeLibraryFolder();
		if (folder.empty())
			sWhy = "the runtime library's folder is unknown";
		else
			sParsers = LoadXMLParsersModule(folder + "/" + kXMLParsersModuleName, sWhy);
	});
	if (!sParsers && outWhy)
		*outWhy = sWhy;
	return sParsers;
}

} // namespace ulmo
