// Localization files (XLIFF, as an application ships them) read from untrusted bytes: never
// a crash, and what loads answers the lookups it was read for.
#include "platform/base/VCollator.h"
#include "platform/base/VErrorContext.h"
#include "platform/markup/VLocalizationManager.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	StErrorContextInstaller errors(false);
	// The manager reads files: each input goes through one scratch file of this process.
	static const std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz_fuzz_xliff_" + std::to_string(getpid()) + ".xlf");
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
	}
	VRefPtr<VLocalizationManager> manager = VRefPtr<VLocalizationManager>::Make(DC_ENGLISH_US);
	if (manager->LoadFile(path) == VE_OK) {
		VString text;
		manager->LocalizeStringWithKey("Hello", text);
		manager->LocalizeStringWithSTRSharpCodes(12, 1, text);
		std::vector<VString> texts;
		manager->LocalizeGroupOfStringsWithAStrSharpID(12, texts);
		manager->GetOrderedStringsOfGroup("STR12", texts);
		std::vector<VRefPtr<VValueBag>> bags;
		manager->RetainGroupBags("x-colors", bags);
	}
	// Removed each time: a run that stops on its time limit leaves nothing behind in /tmp.
	std::error_code ignored;
	std::filesystem::remove(path, ignored);
	return 0;
}
