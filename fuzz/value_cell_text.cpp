// A request's text stored into a cell of every kind: never a crash or leak, and the cell is
// of the kind asked for the kinds that have a text form, a Unicode text for the others.
#include "web/server/ValueCellText.h"

#include "platform/base/VErrorContext.h"
#include "values/VLanguageParameterList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > 4096)
		return 0;
	StErrorContextInstaller errors(false);
	const uint8_t kind = data[0];
	const VString text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
	VLanguageParameterList cells(2, lkUndefined);
	TextToValueCell(text, kind, cells, 1);
	const LanguageValue* cell = cells.GetCell(1);
	switch (kind) {
		case lkPascalText:
		case lkReal:
		case lkTextHandle:
		case lkDate:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkTime:
		case lkFixedPascalText:
		case lkInt64:
		case lkBlob:
		case lkUnicodeText:
			if (!cell || cell->fKind != kind)
				__builtin_trap();
			break;
		default:
			if (!cell || cell->fKind != lkUnicodeText)
				__builtin_trap();
			break;
	}
	return 0;
}
