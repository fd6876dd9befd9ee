// A database shortcut file from untrusted bytes through the readers the start-up and the
// recent lists use: never a crash, never a path of another kind taken as a structure.
#include "database/opening/DatabaseLocation.h"
#include "database/opening/DatabaseShortcut.h"
#include "database/opening/VDatabaseStartupParameters.h"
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
	static const std::string path = "/tmp/qz-fuzz-shortcut-" + std::to_string(getpid()) + ".QzLink";
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(inData), std::streamsize(inSize));
	}
	StErrorContextInstaller errors(false, true);
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VRefPtr<VFile> file(new VFile(VFilePath(VString(path.c_str()))), false);
	if (ReadDatabaseFile(file.Get(), parameters.Get())) {
		VFile* structure = parameters->GetStructureFile();
		if (structure && !IsStructureKind(structure->GetPath()))
			std::abort();
	}
	VDatabaseShortcut shortcut;
	if (shortcut.Read(VFilePath(VString(path.c_str())))) {
		VApplicationOpenRequest request;
		shortcut.FillRequest(request);
	}
	std::remove(path.c_str());
	return 0;
}
