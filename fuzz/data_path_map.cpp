// A data-path map ("lastDataPath.xml") from untrusted bytes through both lookups and the
// recording of an entry: never a crash; what is recorded is found again.
#include "database/opening/LastDataPath.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	static const std::string path = "/tmp/qz-fuzz-datapath-" + std::to_string(getpid()) + ".xml";
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(inData), std::streamsize(inSize));
	}
	StErrorContextInstaller errors(false, true);
	VFilePath map(VString(path.c_str()));
	VString found;
	(void)ReadLastDataPath(map, kDataFileByApplicationName, VString("/a/App"), found);
	(void)ReadLastDataPath(map, kDataFileByApplicationPath, VString("/a/App"), found);
	VTime when;
	if (!when.FromUTCTime(2026, 1, 1)) {
		std::remove(path.c_str());
		return 0;
	}
	if (RecordLastDataPath(map, VString("/fuzz/App"), VString("/fuzz/Data.QzD"), when)) {
		if (!ReadLastDataPath(map, kDataFileByApplicationPath, VString("/fuzz/App"), found) || found != VString("/fuzz/Data.QzD"))
			std::abort();
	}
	std::remove(path.c_str());
	return 0;
}
