// Stored forms from untrusted bytes, in either byte order: VLayoutDocument::ReadForm's reading
// and VLayoutDocument::BuildRuntimeFormRecord never crash and never leave a half-read page
// list; a form that reads writes back in the program's order and reads again the same.
#include "forms/layout/VLayoutDocument.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 16))
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	MemHandle h = NewMemHandle(int32_t(size));
	if (!h)
		return 0;
	std::memcpy(*h, data, size);
	VLayoutDocument document(nullptr, 0);
	if (document.ReadFormData(h, -1)) {
		if (!document.GetPageList())
			__builtin_trap();
		MemHandle out = NewMemHandle(0);
		if (out && document.WriteLayoutIFF(out, true)) {
			VLayoutDocument again(nullptr, 0);
			if (!again.ReadFormData(out, -1) || again.CountPages() != document.CountPages())
				__builtin_trap(); // what the program writes, it reads
		}
		DisposeMemHandle(out);
	} else if (document.GetPageList()) {
		__builtin_trap();
	}
	MemHandle record = nullptr;
	VLayoutDocument compiler(nullptr, 0);
	if (compiler.BuildRuntimeFormRecord(h, record))
		DisposeFormHeaderRecord(record);
	else if (record)
		__builtin_trap();
	DisposeMemHandle(h);
	return 0;
}
