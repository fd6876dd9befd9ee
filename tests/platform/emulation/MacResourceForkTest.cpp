// The resource-file layout: what the writer writes reads back the same, another reader of the
// classic layout (fontTools) lists the same entries, and damaged or hostile files are refused
// without a read past their end.

#include "platform/emulation/MacResourceFork.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

namespace {

constexpr ResType Type(const char (&inCode)[5])
{
	return (uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint8_t(inCode[3]);
}

MacResourceRecord Record(ResType inType, int16_t inID, const char* inName, std::vector<uint8_t> inData, uint8_t inAttributes = 0)
{
	MacResourceRecord record;
	record.fType = inType;
	record.fID = inID;
	record.fAttributes = inAttributes;
	if (inName) {
		record.fNamed = true;
		record.fName = inName;
	}
	record.SetData(std::move(inData));
	return record;
}

std::vector<uint8_t> Bytes(const std::string& inText)
{
	return std::vector<uint8_t>(inText.begin(), inText.end());
}

std::vector<uint8_t> DataOf(const MacResourceFork& inFork, const MacResourceRecord& inRecord)
{
	size_t size = 0;
	const uint8_t* data = inFork.DataOf(inRecord, size);
	return std::vector<uint8_t>(data, data + size);
}

// A fork of three types, interleaved as written so the writer has to group them: named and
// unnamed resources, an empty one, negative and extreme ids, a 255-byte name, attributes.
MacResourceFork SampleFork()
{
	MacResourceFork fork;
	fork.fMapAttributes = mapReadOnly;
	fork.fResources.push_back(Record(Type("STR#"), 128, "Errors", { 0, 2, 1, 'a', 2, 'b', 'c' }, resPurgeable));
	fork.fResources.push_back(Record(Type("TEXT"), -32768, nullptr, {}));
	fork.fResources.push_back(Record(Type("STR#"), 32767, std::string(255, 'n').c_str(), Bytes("x")));
	fork.fResources.push_back(Record(Type("PICT"), 0, "", Bytes(std::string(70000, 'p')), resProtected | resLocked));
	fork.fResources.push_back(Record(Type("TEXT"), 5, "\xA5 Mac name", Bytes("text"), resChanged));
	return fork;
}

TEST(MacResourceFork, WhatIsWrittenReadsBackGroupedByType)
{
	MacResourceFork written = SampleFork();
	std::vector<uint8_t> bytes;
	ASSERT_EQ(WriteMacResourceFork(written, bytes), noErr);
	MacResourceFork read;
	ASSERT_EQ(ReadMacResourceFork(bytes.data(), bytes.size(), read), noErr);
	EXPECT_EQ(read.fMapAttributes, mapReadOnly);

	// Types in the order they first appear, each type's resources in their order.
	const size_t order[] = { 0, 2, 1, 4, 3 };
	ASSERT_EQ(read.fResources.size(), 5u);
	for (size_t i = 0; i < 5; ++i) {
		const MacResourceRecord& expected = written.fResources[order[i]];
		const MacResourceRecord& got = read.fResources[i];
		SCOPED_TRACE(i);
		EXPECT_EQ(got.fType, expected.fType);
		EXPECT_EQ(got.fID, expected.fID);
		EXPECT_EQ(got.fNamed, expected.fNamed);
		EXPECT_EQ(got.fName, expected.fName);
		// The changed mark belongs to memory, never to the file.
		EXPECT_EQ(got.fAttributes, expected.fAttributes & ~resChanged);
		EXPECT_EQ(DataOf(read, got), DataOf(written, expected));
	}
	// Written again, the bytes are the same: nothing is lost or reordered a second time.
	std::vector<uint8_t> again;
	ASSERT_EQ(WriteMacResourceFork(read, again), noErr);
	EXPECT_EQ(again, bytes);
}

TEST(MacResourceFork, AnEmptyForkIsAValidFile)
{
	std::vector<uint8_t> bytes;
	ASSERT_EQ(WriteMacResourceFork(MacResourceFork(), bytes), noErr);
	MacResourceFork read;
	ASSERT_EQ(ReadMacResourceFork(bytes.data(), bytes.size(), read), noErr);
	EXPECT_TRUE(read.fResources.empty());
}

TEST(MacResourceFork, ForksTheLayoutCannotHoldAreNotWritten)
{
	std::vector<uint8_t> bytes;
	MacResourceFork longName;
	longName.fResources.push_back(Record(Type("TEXT"), 1, std::string(256, 'x').c_str(), {}));
	EXPECT_EQ(WriteMacResourceFork(longName, bytes), addResFailed);

	// Data offsets are 24 bits: a resource that starts beyond 16 MB cannot be referenced.
	MacResourceFork big;
	big.fResources.push_back(Record(Type("DATA"), 1, nullptr, std::vector<uint8_t>(0x1000000, 1)));
	big.fResources.push_back(Record(Type("DATA"), 2, nullptr, Bytes("late")));
	EXPECT_EQ(WriteMacResourceFork(big, bytes), addResFailed);
	EXPECT_TRUE(bytes.empty());

	// Many resources still fit: the names come before the 16-bit offsets that lead past them.
	MacResourceFork many;
	for (int i = 0; i < 20000; ++i)
		many.fResources.push_back(Record(Type("MANY"), int16_t(i), "n", Bytes("d")));
	ASSERT_EQ(WriteMacResourceFork(many, bytes), noErr);
	MacResourceFork read;
	ASSERT_EQ(ReadMacResourceFork(bytes.data(), bytes.size(), read), noErr);
	ASSERT_EQ(read.fResources.size(), 20000u);
	EXPECT_EQ(read.fResources[19999].fID, 19999);
}

uint32_t Get32(const std::vector<uint8_t>& inBytes, size_t inAt)
{
	return (uint32_t(inBytes[inAt]) << 24) | (uint32_t(inBytes[inAt + 1]) << 16) | (uint32_t(inBytes[inAt + 2]) << 8) | inBytes[inAt + 3];
}

void Set16(std::vector<uint8_t>& ioBytes, size_t inAt, uint16_t inValue)
{
	ioBytes[inAt] = uint8_t(inValue >> 8);
	ioBytes[inAt + 1] = uint8_t(inValue);
}

void Set32(std::vector<uint8_t>& ioBytes, size_t inAt, uint32_t inValue)
{
	Set16(ioBytes, inAt, uint16_t(inValue >> 16));
	Set16(ioBytes, inAt + 2, uint16_t(inValue));
}

TEST(MacResourceFork, DamagedAndHostileFilesAreRefused)
{
	MacResourceFork one;
	one.fResources.push_back(Record(Type("TEXT"), 1, "name", Bytes("data")));
	std::vector<uint8_t> good;
	ASSERT_EQ(WriteMacResourceFork(one, good), noErr);
	const size_t map = Get32(good, 4);
	const size_t typeList = map + 28 + 5; // after the map header and the one name
	const size_t reference = typeList + 2 + 8;
	const size_t data = Get32(good, 0);

	struct Case {
		const char* fName;
		std::function<void(std::vector<uint8_t>&)> fDamage;
	};
	const Case cases[] = {
		{ "header cut short", [](auto& b) { b.resize(15); } },
		{ "map cut off", [&](auto& b) { b.resize(map + 20); } },
		{ "data offset past the end", [](auto& b) { Set32(b, 0, 0xFFFFFFF0u); } },
		{ "data length past the end", [](auto& b) { Set32(b, 8, uint32_t(b.size())); } },
		{ "map length past the end", [](auto& b) { Set32(b, 12, uint32_t(b.size())); } },
		{ "map offset plus length overflowing 32 bits", [](auto& b) { Set32(b, 4, 0xFFFFFFFFu); Set32(b, 12, 2); } },
		{ "map shorter than its header", [](auto& b) { Set32(b, 12, 27); } },
		{ "type list past the map", [&](auto& b) { Set16(b, map + 24, 0xFFF0); } },
		{ "type count beyond the map", [&](auto& b) { Set16(b, typeList, 0x7FFF); } },
		{ "resource count beyond the map", [&](auto& b) { Set16(b, typeList + 2 + 4, 0xFFFE); } },
		{ "reference list past the map", [&](auto& b) { Set16(b, typeList + 2 + 6, 0xFFF0); } },
		{ "name past the map", [&](auto& b) { Set16(b, reference + 2, 0xFFF0); } },
		{ "name length past the map", [&](auto& b) { b[map + 28] = 0xFF; } },
		{ "data reference past the data", [&](auto& b) { b[reference + 5] = 0x7F; } },
		{ "data length past the data", [&](auto& b) { Set32(b, data, 0x7FFFFFFF); } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		std::vector<uint8_t> bytes = good;
		c.fDamage(bytes);
		// An exact-size copy, so that a read past the end is caught by the sanitizers.
		std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
		std::memcpy(exact.get(), bytes.data(), bytes.size());
		MacResourceFork read;
		EXPECT_EQ(ReadMacResourceFork(exact.get(), bytes.size(), read), mapReadErr);
		EXPECT_TRUE(read.fResources.empty());
	}
}

TEST(MacResourceFork, ReferencesSharingOneRangeDoNotMultiplyIt)
{
	// A small file whose many references all name one large range: read without copying the
	// range for each (a hostile file would otherwise cost memory in proportion to the product).
	MacResourceFork fork;
	fork.fResources.push_back(Record(Type("BIGG"), 1, nullptr, std::vector<uint8_t>(1 << 20, 7)));
	for (int i = 2; i <= 1000; ++i)
		fork.fResources.push_back(Record(Type("BIGG"), int16_t(i), nullptr, {}));
	std::vector<uint8_t> bytes;
	ASSERT_EQ(WriteMacResourceFork(fork, bytes), noErr);
	const size_t typeList = Get32(bytes, 4) + 28;
	for (size_t r = 1; r < 1000; ++r) {
		size_t at = typeList + 2 + 8 + r * 12 + 5;
		bytes[at] = bytes[at + 1] = bytes[at + 2] = 0; // every reference at the first range
	}
	MacResourceFork read;
	ASSERT_EQ(ReadMacResourceFork(bytes.data(), bytes.size(), read), noErr);
	ASSERT_EQ(read.fResources.size(), 1000u);
	size_t size = 0;
	const uint8_t* first = read.DataOf(read.fResources[0], size);
	EXPECT_EQ(size, size_t(1) << 20);
	EXPECT_EQ(read.DataOf(read.fResources[999], size), first);
}

// The entries fontTools' reader of the classic layout lists, one line each:
// "TYPE id attributes name-or-- size".
std::string ListWithFontTools(const std::string& inPath)
{
	const char* script =
		"import sys\n"
		"from fontTools.misc.macRes import ResourceReader\n"
		"r = ResourceReader(sys.argv[1])\n"
		"for t in r.types:\n"
		"    for res in r[t]:\n"
		"        print(t, res.id, res.attr, res.name if res.name is not None else '--', len(res.data))\n";
	std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
	return qztest::RunCommand(python + " -c " + qztest::Quote(script) + " " + qztest::Quote(inPath) + " 2>&1").fOutput;
}

TEST(MacResourceFork, AnotherReaderOfTheLayoutListsTheSameEntries)
{
	qztest::TempFolder folder("qz-fork");
	MacResourceFork fork;
	fork.fResources.push_back(Record(Type("STR#"), 128, "Errors", { 0, 1, 1, 'a' }, resPurgeable));
	fork.fResources.push_back(Record(Type("TEXT"), -2, nullptr, {}));
	fork.fResources.push_back(Record(Type("STR#"), 129, "Other", Bytes("xyz"), resProtected));
	fork.fResources.push_back(Record(Type("PICT"), 300, "", Bytes(std::string(1000, 'p'))));
	std::string path = folder.Path("sample.rsrc");
	ASSERT_EQ(WriteMacResourceForkFile(path, fork), noErr);

	MacResourceFork read;
	ASSERT_EQ(ReadMacResourceForkFile(path, read), noErr);
	std::ostringstream ours;
	for (const MacResourceRecord& record : read.fResources) {
		size_t size = 0;
		read.DataOf(record, size);
		std::string type;
		for (int shift = 24; shift >= 0; shift -= 8)
			type.push_back(char(record.fType >> shift));
		ours << type << ' ' << record.fID << ' ' << int(record.fAttributes) << ' ' << (record.fNamed ? record.fName : std::string("--")) << ' ' << size << '\n';
	}
	EXPECT_EQ(ListWithFontTools(path), ours.str()) << "python3-fonttools must be installed (./build.sh deps)";
	EXPECT_EQ(ours.str(), "STR# 128 32 Errors 4\nSTR# 129 8 Other 3\nTEXT -2 0 -- 0\nPICT 300 0  1000\n");
}

TEST(MacResourceFork, FilesAreReplacedWholeAndMissingOnesReported)
{
	qztest::TempFolder folder("qz-fork");
	MacResourceFork read;
	EXPECT_EQ(ReadMacResourceForkFile(folder.Path("missing.rsrc"), read), fnfErr);
	EXPECT_EQ(WriteMacResourceForkFile(folder.Path("no/such/folder.rsrc"), SampleFork()), fnfErr);

	std::string path = folder.Path("file.rsrc");
	ASSERT_EQ(WriteMacResourceForkFile(path, SampleFork()), noErr);
	std::filesystem::permissions(path, std::filesystem::perms(0640));
	MacResourceFork smaller;
	smaller.fResources.push_back(Record(Type("TEXT"), 1, nullptr, Bytes("one")));
	ASSERT_EQ(WriteMacResourceForkFile(path, smaller), noErr);
	// The replacement keeps the file's permissions and leaves no temporary file behind.
	EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
	EXPECT_EQ(folder.Snapshot().size(), 1u);
	ASSERT_EQ(ReadMacResourceForkFile(path, read), noErr);
	ASSERT_EQ(read.fResources.size(), 1u);
	EXPECT_EQ(DataOf(read, read.fResources[0]), Bytes("one"));
}

} // namespace
