#include "platform/win/VSound.h"

#include "platform/base/RuntimeModules.h"

#include <string>

namespace ulmo {

ESoundResult PlaySoundFile(const VString& inPath, bool inWait, VString* outWhy)
{
	std::string why;
	auto entry = reinterpret_cast<SoundPlayEntry>(LoadRuntimeModuleEntry(kSoundModuleName, kSoundPlayEntry, why));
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
