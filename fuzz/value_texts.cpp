// Typed texts from untrusted bytes into cells and elements of every kind with a text form,
// and hexadecimal numbers: never a crash, a leak or a write outside a value.
#include "language/values/ValueTexts.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 2 || size > 4096)
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	// The first byte picks the target, the second the index.
	const uBYTE kinds[] = { lkReal, lkLongInteger, lkInteger, lkInt64, lkDate, lkTime, lkBoolean, lkUnicodeText, lkBlob, lkLongArray, lkRealArray, lkUnicodeTextArray, lkBooleanArray, lkDateArray };
	const uBYTE kind = kinds[data[0] % (sizeof(kinds) / sizeof(kinds[0]))];
	const int32_t index = int32_t(data[1] % 8) - 2;
	ulmo::VString text(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
	(void)ParseLongWithHexPrefix(text);
	StLanguageValue cell;
	if (IsArrayKind(kind)) {
		if (MakeLanguageArrayValue(cell.Get(), kind, 0, 3) != kLvOK)
			return 0;
	} else if (InitLanguageValue(kind, 0, cell.Get()) != kLvOK) {
		return 0;
	} else if (kind == lkBlob && ResizeBlobValue(cell.Get(), 3, true, 0) != kLvOK) {
		return 0;
	}
	(void)SetLanguageValueFromText(text, cell.Get(), index, -1);
	ulmo::VString escaped(text);
	EscapeControlCharacters(escaped);
	UnescapeControlCharacters(escaped);
	if (!escaped.EqualToStringRaw(text))
		__builtin_trap();
	return 0;
}
