// The emulation's resource manager: files opened and created by path and by FSSpec,
// lookups in the current file and through the files opened before it, edits written back
// through the file, permissions, and the handles it hands out.

#include "platform/emulation/MacResources.h"
#include "support/ShellRun.h"
#include "support/PascalText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr ResType Type(const char (&inCode)[5])
{
	return (uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint8_t(inCode[3]);
}

using qztest::Pascal;

Handle NewData(const std::string& inText)
{
	Handle handle = NewHandle(Size(inText.size()));
	std::memcpy(*handle, inText.data(), inText.size());
	return handle;
}

std::string TextOf(Handle inHandle)
{
	return inHandle ? std::string(*inHandle, size_t(GetHandleSize(inHandle))) : std::string("(null)");
}

class MacResources : public ::testing::Test {
protected:
	void TearDown() override
	{
		// Every test leaves the emulation as it found it.
		while (CurResFile() != -1)
			CloseResFile(CurResFile());
		SetResLoad(true);
		EXPECT_EQ(EmuCountOpenResFiles(), 0);
	}

	// A new resource file holding the given (type, id, text) entries, closed again.
	std::string MakeFile(const std::string& inName, std::initializer_list<std::tuple<ResType, int16_t, std::string>> inEntries)
	{
		std::string path = fFolder.Path(inName);
		CreateResFile(Pascal(path));
		EXPECT_EQ(ResError(), noErr);
		ResFileRefNum refNum = OpenResFile(Pascal(path));
		EXPECT_NE(refNum, -1);
		for (auto& [type, id, text] : inEntries) {
			AddResource(NewData(text), type, id, Pascal("r" + std::to_string(id)));
			EXPECT_EQ(ResError(), noErr);
		}
		CloseResFile(refNum);
		EXPECT_EQ(ResError(), noErr);
		return path;
	}

	qztest::TempFolder fFolder{ "qz-emu" };
};

TEST_F(MacResources, AddedResourcesAreWrittenAndReadBackWhenReopened)
{
	std::string path = MakeFile("a.rsrc", { { Type("TEXT"), 128, "hello" }, { Type("TEXT"), 129, "world" }, { Type("STR "), 1, "s" } });
	ResFileRefNum refNum = OpenResFile(Pascal(path));
	ASSERT_NE(refNum, -1);
	EXPECT_EQ(CurResFile(), refNum);
	EXPECT_EQ(Count1Types(), 2);
	EXPECT_EQ(Count1Resources(Type("TEXT")), 2);
	Handle hello = Get1Resource(Type("TEXT"), 128);
	EXPECT_EQ(TextOf(hello), "hello");
	// The same resource is handed out once: a second lookup answers the same handle.
	EXPECT_EQ(Get1Resource(Type("TEXT"), 128), hello);
	EXPECT_EQ(TextOf(Get1NamedResource(Type("TEXT"), Pascal("r129"))), "world");
	EXPECT_EQ(TextOf(Get1IndResource(Type("TEXT"), 2)), "world");
	EXPECT_EQ(Get1IndResource(Type("TEXT"), 3), nullptr);
	EXPECT_EQ(ResError(), resNotFound);
	ResType type = 0;
	Get1IndType(&type, 2);
	EXPECT_EQ(type, Type("STR "));
	Get1IndType(&type, 3);
	EXPECT_EQ(type, Type("STR ")) << "left as it was";
	EXPECT_EQ(Unique1ID(Type("TEXT")), 130);
	EXPECT_EQ(Unique1ID(Type("PICT")), 128);

	int16_t id = 0;
	unsigned char name[256];
	GetResInfo(hello, &id, &type, name);
	EXPECT_EQ(id, 128);
	EXPECT_EQ(type, Type("TEXT"));
	EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "r128");
	EXPECT_EQ(HomeResFile(hello), refNum);

	// A change written at once, a rename and a removal written when the file closes.
	SetHandleSize(hello, 3);
	ChangedResource(hello);
	WriteResource(hello);
	EXPECT_EQ(ResError(), noErr);
	Handle world = Get1Resource(Type("TEXT"), 129);
	SetResInfo(world, 200, Pascal("renamed"));
	Handle removed = Get1Resource(Type("STR "), 1);
	RemoveResource(removed);
	EXPECT_EQ(ResError(), noErr);
	EXPECT_EQ(HomeResFile(removed), -1) << "the handle is the caller's now";
	DisposeHandle(removed);
	CloseResFile(refNum);

	refNum = OpenResFile(Pascal(path));
	ASSERT_NE(refNum, -1);
	EXPECT_EQ(TextOf(Get1Resource(Type("TEXT"), 128)), "hel");
	EXPECT_EQ(TextOf(Get1NamedResource(Type("TEXT"), Pascal("renamed"))), "world");
	EXPECT_EQ(Get1Resource(Type("TEXT"), 129), nullptr);
	EXPECT_EQ(Count1Types(), 1);
}

TEST_F(MacResources, ChainLookupsGoFromTheCurrentFileToTheFilesOpenedBefore)
{
	std::string first = MakeFile("first.rsrc", { { Type("TEXT"), 1, "first" }, { Type("TEXT"), 2, "only first" } });
	std::string second = MakeFile("second.rsrc", { { Type("TEXT"), 1, "second" }, { Type("PICT"), 9, "p" } });
	ResFileRefNum a = OpenResFile(Pascal(first));
	ResFileRefNum b = OpenResFile(Pascal(second));
	ASSERT_NE(a, b);
	EXPECT_EQ(CurResFile(), b);
	EXPECT_EQ(TextOf(GetResource(Type("TEXT"), 1)), "second");
	EXPECT_EQ(TextOf(GetResource(Type("TEXT"), 2)), "only first");
	EXPECT_EQ(Get1Resource(Type("TEXT"), 2), nullptr) << "the current file alone";
	EXPECT_EQ(CountResources(Type("TEXT")), 3);
	EXPECT_EQ(CountTypes(), 2);
	EXPECT_EQ(TextOf(GetIndResource(Type("TEXT"), 3)), "only first");
	EXPECT_EQ(UniqueID(Type("TEXT")), 128);

	// From the first file, the second one is out of reach.
	UseResFile(a);
	EXPECT_EQ(GetResource(Type("PICT"), 9), nullptr);
	UseResFile(77);
	EXPECT_EQ(ResError(), resFNotFound);
	EXPECT_EQ(CurResFile(), a);
	UseResFile(-1);
	EXPECT_EQ(GetResource(Type("TEXT"), 1), nullptr) << "no file is current";

	// Opening an open file again answers its number; closing the current file makes the one
	// opened before it current.
	EXPECT_EQ(OpenResFile(Pascal(first)), a);
	UseResFile(b);
	CloseResFile(b);
	EXPECT_EQ(CurResFile(), a);
	CloseResFile(a);
	EXPECT_EQ(CurResFile(), -1);
}

TEST_F(MacResources, ReadOnlyFilesRefuseEveryEdit)
{
	std::string path = MakeFile("ro.rsrc", { { Type("TEXT"), 1, "keep" } });
	FSSpec spec;
	ASSERT_EQ(EmuPathToFSSpec(path.c_str(), &spec), noErr);
	auto before = fFolder.Snapshot();
	ResFileRefNum refNum = FSpOpenResFile(&spec, fsRdPerm);
	ASSERT_NE(refNum, -1);
	Handle keep = Get1Resource(Type("TEXT"), 1);
	Handle extra = NewData("new");
	AddResource(extra, Type("TEXT"), 2, nullptr);
	EXPECT_EQ(ResError(), wrPermErr);
	ChangedResource(keep);
	EXPECT_EQ(ResError(), wrPermErr);
	SetResInfo(keep, 5, nullptr);
	EXPECT_EQ(ResError(), wrPermErr);
	RemoveResource(keep);
	EXPECT_EQ(ResError(), wrPermErr);
	CloseResFile(refNum);
	DisposeHandle(extra);
	EXPECT_EQ(fFolder.Snapshot(), before);
}

TEST_F(MacResources, HandlesFollowTheirResourcesRules)
{
	std::string path = MakeFile("h.rsrc", { { Type("TEXT"), 1, "one" }, { Type("TEXT"), 2, "two" } });
	ResFileRefNum refNum = OpenResFile(Pascal(path));
	ASSERT_NE(refNum, -1);
	// With loading off, the handle comes empty and LoadResource fills it.
	SetResLoad(false);
	Handle one = Get1Resource(Type("TEXT"), 1);
	SetResLoad(true);
	ASSERT_NE(one, nullptr);
	EXPECT_EQ(GetHandleSize(one), 0);
	EXPECT_EQ(GetResourceSizeOnDisk(one), 3);
	LoadResource(one);
	EXPECT_EQ(TextOf(one), "one");

	// A changed resource can be neither detached nor released: its change would be lost.
	ChangedResource(one);
	DetachResource(one);
	EXPECT_EQ(ResError(), resAttrErr);
	ReleaseResource(one);
	EXPECT_EQ(ResError(), resAttrErr);
	EXPECT_EQ(HomeResFile(one), CurResFile());

	// A detached handle is the caller's; the next lookup makes a new one.
	Handle two = Get1Resource(Type("TEXT"), 2);
	DetachResource(two);
	EXPECT_EQ(ResError(), noErr);
	EXPECT_EQ(HomeResFile(two), -1);
	Handle again = Get1Resource(Type("TEXT"), 2);
	EXPECT_NE(again, two);
	EXPECT_EQ(TextOf(again), "two");
	DisposeHandle(two);

	// A handle that is already a resource is not added twice; no file current, nothing added.
	AddResource(again, Type("TEXT"), 3, nullptr);
	EXPECT_EQ(ResError(), addResFailed);
	UseResFile(-1);
	Handle loose = NewData("x");
	AddResource(loose, Type("TEXT"), 3, nullptr);
	EXPECT_EQ(ResError(), resFNotFound);
	DisposeHandle(loose);
	GetResInfo(loose, nullptr, nullptr, nullptr);
	EXPECT_EQ(ResError(), resNotFound);
	CloseResFile(refNum);
}

TEST_F(MacResources, OpeningAndCreatingReportTheirFailures)
{
	EXPECT_EQ(OpenResFile(Pascal(fFolder.Path("missing.rsrc"))), -1);
	EXPECT_EQ(ResError(), fnfErr);

	std::string text = fFolder.Path("text.txt");
	std::ofstream(text) << "not a resource file";
	EXPECT_EQ(OpenResFile(Pascal(text)), -1);
	EXPECT_EQ(ResError(), mapReadErr);
	// Creating over a file that holds something keeps it; an empty file becomes a resource file.
	CreateResFile(Pascal(text));
	EXPECT_EQ(ResError(), dupFNErr);
	EXPECT_EQ(qztest::ReadFile(text), "not a resource file");
	std::string empty = fFolder.Path("empty");
	std::ofstream(empty).close();
	CreateResFile(Pascal(empty));
	EXPECT_EQ(ResError(), noErr);
	ResFileRefNum refNum = OpenResFile(Pascal(empty));
	EXPECT_NE(refNum, -1);
	EXPECT_EQ(Count1Types(), 0);
	CloseResFile(refNum);

	FSSpec spec;
	EXPECT_EQ(EmuPathToFSSpec(fFolder.Path("no/such/x.rsrc").c_str(), &spec), dirNFErr);
	EXPECT_EQ(EmuPathToFSSpec("relative.rsrc", &spec), paramErr);
	ASSERT_EQ(EmuPathToFSSpec(fFolder.Path("later.rsrc").c_str(), &spec), fnfErr) << "the folder exists: the FSSpec is made";
	std::string back;
	ASSERT_EQ(EmuFSSpecToFullPath(spec, back), noErr);
	EXPECT_EQ(back, fFolder.Path("later.rsrc"));
	EXPECT_EQ(EmuFindOpenResFile(spec), 0);
	FSpCreateResFile(&spec, Type("RSED"), Type("rsrc"), -1);
	EXPECT_EQ(ResError(), noErr);
	refNum = FSpOpenResFile(&spec, fsRdWrPerm);
	EXPECT_EQ(EmuFindOpenResFile(spec), refNum);
	FSSpec unknown = spec;
	unknown.parID = 999999;
	EXPECT_EQ(EmuFSSpecToFullPath(unknown, back), fnfErr);
	EXPECT_EQ(FSpOpenResFile(&unknown, fsRdPerm), -1);
}

TEST_F(MacResources, ByteOrderProceduresConvertOnLoadAndOnWrite)
{
	std::string path = MakeFile("flip.rsrc", { { Type("SWAP"), 1, std::string("\x01\x02", 2) } });
	ResFileRefNum refNum = OpenResFile(Pascal(path));
	ResFlipProc swap = [](int32_t, ResType inType, Size inSize, void* ioData) {
		if (inType != Type("SWAP") || inSize != 2)
			return false;
		std::swap(static_cast<char*>(ioData)[0], static_cast<char*>(ioData)[1]);
		return true;
	};
	EmuSetResFileFlipProc(refNum, swap);
	Handle value = Get1Resource(Type("SWAP"), 1);
	EXPECT_EQ(TextOf(value), std::string("\x02\x01", 2)) << "in the processor's order once loaded";
	(*value)[0] = 3;
	ChangedResource(value);
	CloseResFile(refNum);
	refNum = OpenResFile(Pascal(path));
	EXPECT_EQ(TextOf(Get1Resource(Type("SWAP"), 1)), std::string("\x01\x03", 2)) << "back in the file's order";
}

TEST_F(MacResources, OptionsAnswerTheirPreviousValue)
{
	EXPECT_EQ(EmuSetOption(kEmuOptionOpeningResources, 1), 0);
	EXPECT_EQ(EmuGetOption(kEmuOptionOpeningResources), 1);
	EXPECT_EQ(EmuSetOption(kEmuOptionOpeningResources, 0), 1);
}

} // namespace
