// A data path typed or stored in the older notations (":a:b", "\a\b", a relative or a full
// path) from untrusted bytes: never a crash, and a relative one never leaves its base folder.
#include "database/opening/DatabaseFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	VString text;
	text.FromUTF8(reinterpret_cast<const char*>(inData), inSize);
	VFilePath file = FileFromTypedPath(VFilePath(VString("/base/folder/")), text);
	const std::string typed = text.ToUTF8();
	if (file.IsValid() && !typed.empty() && typed[0] != '/' && file.GetNativePath().compare(0, 13, "/base/folder/") != 0)
		std::abort();
	return 0;
}
