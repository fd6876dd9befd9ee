// The data tools over files that may come from anywhere: a structure and a data file from
// untrusted bytes (a 4-byte big-endian length, the structure's bytes, then the data file's)
// opened read-only, verified record by record and index by index, and their readable rows
// counted: never a crash, never a write to either file, and a log that stays balanced.
#include "database/maintenance/CompactDataTools.h"
#include "database/maintenance/VerifyDataTools.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ulmo;

namespace {

void WriteBytes(const std::string& inPath, const uint8_t* inBytes, size_t inCount)
{
	std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(inBytes), std::streamsize(inCount));
}

std::string ReadBytes(const std::string& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	if (inSize < 4 || inSize > (1 << 20))
		return 0;
	const size_t structureSize = (size_t(inData[0]) << 24) | (size_t(inData[1]) << 16) | (size_t(inData[2]) << 8) | size_t(inData[3]);
	if (structureSize > inSize - 4)
		return 0;
	static const std::string folder = "/tmp/qz-fuzz-datatools-" + std::to_string(getpid());
	static const bool made = (std::system(("mkdir -p '" + folder + "'").c_str()) == 0);
	if (!made)
		return 0;
	const std::string structure = folder + "/Base.QzB";
	const std::string data = folder + "/Base.QzD";
	for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
		std::remove((structure + suffix).c_str());
		std::remove((data + suffix).c_str());
	}
	WriteBytes(structure, inData + 4, structureSize);
	WriteBytes(data, inData + 4 + structureSize, inSize - 4 - structureSize);
	const std::string structureBefore = ReadBytes(structure);
	const std::string dataBefore = ReadBytes(data);
	StErrorContextInstaller errors(false, true);
	{
		VerifyDataTools verify(structure, data);
		verify.SetObjects(12);
		verify.SetWriteLog(false);
		(void)verify.Run();
	}
	{
		VerifyDataTools verify(structure, data);
		verify.SetObjects(16);
		verify.SetWriteLog(false);
		(void)verify.Run();
	}
	{
		CompactDataTools analysis(structure, data, std::string());
		analysis.SetRepairOption(true);
		analysis.SetAnalysisOption(true);
		analysis.SetWriteLog(false);
		(void)analysis.Run();
		for (const DataToolsTableTally& tally : analysis.GetTallies())
			if (tally.fFoundRecords < 0)
				std::abort();
	}
	// The checks only read.
	if (ReadBytes(structure) != structureBefore || ReadBytes(data) != dataBefore)
		std::abort();
	return 0;
}
