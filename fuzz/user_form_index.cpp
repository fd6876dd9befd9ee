// The user form index of a form from untrusted resource bytes: never a crash; an index read
// has exactly 4 + 34 × count bytes, numbers above 0 and names of 1 to 31 bytes, and what it
// writes back reads as the same index.
#include "forms/layout/UserForms.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	if (inSize > 64 * 1024)
		return 0;
	UserFormIndex index;
	if (!ReadUserFormIndex(inData, inSize, index)) {
		if (!index.empty())
			__builtin_trap(); // a refused index leaves entries behind
		return 0;
	}
	if (inSize != 4 + index.size() * kUserFormEntryBytes)
		__builtin_trap(); // accepted with a size that is not whole entries
	for (const UserFormEntry& entry : index)
		if (entry.fNumber < 1 || !IsValidUserFormName(entry.fName))
			__builtin_trap(); // an entry no writer makes
	const std::vector<uint8_t> written = WriteUserFormIndex(index);
	UserFormIndex again;
	if (!ReadUserFormIndex(written.data(), written.size(), again) || again.size() != index.size())
		__builtin_trap();
	for (size_t i = 0; i < index.size(); ++i)
		if (again[i].fNumber != index[i].fNumber || again[i].fName != index[i].fName)
			__builtin_trap(); // the written index reads otherwise
	return 0;
}
