// Formula files from untrusted bytes: a file is read only when its length word says its size;
// the text read writes back to the same bytes' length.
#include "forms/editors/FormulaFiles.h"

#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 70000)
		return 0;
	StErrorContextInstaller errors(false);
	const std::optional<VString> text = ReadFormulaFileBytes(data, size);
	if (!text)
		return 0;
	if (size < 2 || size_t(data[0] << 8 | data[1]) + 2 != size)
		__builtin_trap(); // read although its length word is not its size
	const std::optional<std::vector<uBYTE>> again = MakeFormulaFileBytes(*text);
	if (again && !ReadFormulaFileBytes(again->data(), again->size()))
		__builtin_trap(); // what is written must read back
	return 0;
}
