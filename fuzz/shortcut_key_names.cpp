// The texts a method gives an object's shortcut and keyboard language: a bracketed key name
// read into its code, and a language tag read into its dialect. Never a crash; a name read
// gives the code whose name reads back the same, and a dialect read has a tag that reads back
// into a dialect.
#include "forms/menus/ShortcutKeys.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VIntlMgr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	if (inSize < 1 || inSize > 1024)
		return 0;
	StErrorContextInstaller errors(false);
	const uint8_t mode = inData[0];
	const VString text(std::string_view(reinterpret_cast<const char*>(inData + 1), inSize - 1));
	if ((mode & 1) == 0) {
		const int32_t code = ShortcutKeyCodeFromName(text);
		if (code != 0 && ShortcutKeyCodeFromName(ShortcutKeyName(code)) != code)
			std::abort();
		return 0;
	}
	DialectCode dialect = 0;
	if (!VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(text, dialect, (mode & 2) != 0, (mode & 4) != 0))
		return 0;
	VString tag;
	if (!VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(dialect, tag, u'-'))
		std::abort();
	DialectCode again = 0;
	if (!VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(tag, again))
		std::abort();
	return 0;
}
