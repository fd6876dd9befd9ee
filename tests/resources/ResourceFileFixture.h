#pragma once

// Resource files written for the tests of the resources area: each a list of (type, id, bytes),
// opened through the emulation and closed by the fixture when a test leaves them open.

#include "platform/emulation/MacResourceFork.h"
#include "platform/emulation/MacResources.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace qztest {

constexpr ResType Type(const char (&inCode)[5])
{
	return (uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint8_t(inCode[3]);
}

using ResourceEntry = std::tuple<ResType, int16_t, std::string>;

inline void WriteResourceFile(const std::string& inPath, const std::vector<ResourceEntry>& inEntries)
{
	MacResourceFork fork;
	for (const auto& [type, id, bytes] : inEntries) {
		MacResourceRecord record;
		record.fType = type;
		record.fID = id;
		record.fNamed = true;
		record.fName = "r" + std::to_string(id);
		record.SetData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
		fork.fResources.push_back(std::move(record));
	}
	ASSERT_EQ(WriteMacResourceForkFile(inPath, fork), noErr) << inPath;
}

// A 'STR#' resource's bytes: a big-endian count and the strings.
inline std::string StringList(const std::vector<std::string>& inTexts)
{
	std::string bytes;
	bytes.push_back(char(inTexts.size() >> 8));
	bytes.push_back(char(inTexts.size()));
	for (const std::string& text : inTexts) {
		bytes.push_back(char(text.size()));
		bytes += text;
	}
	return bytes;
}

inline std::string TextOf(Handle inHandle)
{
	return inHandle ? std::string(*inHandle, size_t(GetHandleSize(inHandle))) : std::string("(null)");
}

class ResourceFilesTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		while (CurResFile() != -1)
			CloseResFile(CurResFile());
		EXPECT_EQ(EmuCountOpenResFiles(), 0) << "a test left resource files open";
	}

	ResFileRefNum Open(const std::string& inName, const std::vector<ResourceEntry>& inEntries)
	{
		std::string path = fFolder.Path(inName);
		WriteResourceFile(path, inEntries);
		FSSpec spec;
		EXPECT_EQ(EmuPathToFSSpec(path.c_str(), &spec), noErr);
		ResFileRefNum refNum = FSpOpenResFile(&spec, fsRdWrPerm);
		EXPECT_NE(refNum, -1) << inName;
		return refNum;
	}

	TempFolder fFolder{ "qz-resources" };
};

} // namespace qztest
