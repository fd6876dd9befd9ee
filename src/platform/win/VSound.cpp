#include "platform/win/VSound.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace ulmo {

namespace {

std::string ModulePath()
{
	Dl_info info{};
	if (dladdr(reinterpret_cast<void*>(&PlaySoundFile), &info) == 0 || !info.dli_fname)
		return std::string();
	std::error_code ec;
	std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
	return ec ? std::string() : (library.parent_path() / kSoundModuleName).string();
}

// Loaded once and kept: the audio library keeps process-wide state once started.
SoundPlayEntry LoadEntry(std::string& outWhy)
{
	static std::mutex sMutex;
	static SoundPlayEntry sEntry = nullptr;
	std::lock_guard<std::mutex> lock(sMutex);
	if (sEntry)
		return sEntry;
	std::string path = ModulePath();
	void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!module) {
		const char* why = dlerror();
		outWhy = why ? why : "the runtime library's folder is unknown";
		return nullptr;
	}
	sEntry = reinterpret_cast<SoundPlayEntry>(dlsym(module, kSoundPlayEntry));
	if (!sEntry)
		outWhy = "the sound module has no play entry";
	return sEntry;
}

} // namespace

ESoundResult PlaySoundFile(const VString& inPath, bool inWait, VString* outWhy)
{
	std::string why;
	SoundPlayEntry entry = LoadEntry(why);
	ESoundResult result = ESoundResult::kNoModule;
	if (entry) {
		char reason[512] = { 0 };
		switch (entry(inPath.ToUTF8().c_str(), inWait ? 1 : 0, reason, sizeof(reason))) {
			case 0: result = ESoundResult::kPlayed; break;
			case 1: result = ESoundResult::kUnreadable; break;
			default: result = ESoundResult::kNoDevice; break;
		}
		why = reason;
	}
	if (outWhy)
		outWhy->FromUTF8(why);
	return result;
}

} // namespace ulmo
