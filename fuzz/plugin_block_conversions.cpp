// The two conversions between the plug-in parameter blocks over untrusted blocks and flags:
// the first bytes are the flags, the rest the block's bytes (addresses cleared: a plug-in's
// handles are its own). Neither conversion writes past its block, and a Unicode text made
// from the classic block always ends within its field.
#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

struct GuardedUnicode {
	UnicodeParamBlock fBlock;
	uint8_t fGuard[kGuard];
};

void CheckGuard(const uint8_t* inGuard)
{
	for (size_t i = 0; i < kGuard; ++i)
		if (inGuard[i] != kGuardByte)
			std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 4)
		return 0;
	uint32_t flags = 0;
	std::memcpy(&flags, data, 4);
	// Handles and the string record's buffer are the host's to follow: none here.
	flags &= ~uint32_t(kConvertTextHandle | kConvertHandle | kConvertReleaseString | kConvertDisposeHandle);
	GuardedUnicode unicode;
	std::memset(&unicode, 0, sizeof unicode);
	std::memset(unicode.fGuard, kGuardByte, kGuard);
	std::memcpy(&unicode.fBlock, data + 4, std::min(size - 4, sizeof(UnicodeParamBlock)));
	ClearInlineString(unicode.fBlock.uniString);
	unicode.fBlock.picture = unicode.fBlock.pointer1 = unicode.fBlock.pointer2 = unicode.fBlock.pointer3 = nullptr;
	unicode.fBlock.classic.handle = unicode.fBlock.classic.textHandle = nullptr;
	struct {
		ClassicParamBlock fBlock;
		uint8_t fGuard[kGuard];
	} classic;
	std::memset(&classic, 0, sizeof classic);
	std::memset(classic.fGuard, kGuardByte, kGuard);
	PluginCall u{ &unicode.fBlock, 1, 0, nullptr };
	PluginCall c{ &classic.fBlock, 0, 0, nullptr };
	ConvertUnicodeToClassic(c, u, flags & ~uint32_t(kConvertInPlace));
	CheckGuard(classic.fGuard);
	ConvertUnicodeToClassic(c, u, flags | kConvertInPlace);
	ConvertClassicToUnicode(c, u, flags);
	CheckGuard(unicode.fGuard);
	for (const uint16_t* text : { unicode.fBlock.uniText1, unicode.fBlock.uniText2 })
		if (std::find(text, text + 256, uint16_t(0)) == text + 256)
			std::abort();
	ReleaseInlineString(unicode.fBlock.uniString);
	return 0;
}
