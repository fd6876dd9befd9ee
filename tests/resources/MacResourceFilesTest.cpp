// Resource files opened and created for toolkit files: the answers for no file, for a folder
// that does not exist, for a file the emulation has open already, and the option that marks an
// opening made on the program's behalf.

#include "resources/MacResourceFiles.h"
#include "resources/ResourceFileFixture.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

using MacResourceFiles = qztest::ResourceFilesTest;

VRefPtr<VFile> FileAt(const std::string& inPath)
{
	return VRefPtr<VFile>(new VFile(VString(inPath.c_str()), FPS_POSIX), false);
}

TEST_F(MacResourceFiles, OpeningAnswersTheReferenceOrWhyNot)
{
	sWORD refNum = 5;
	bool already = true;
	EXPECT_EQ(OpenMacResourceFile(nullptr, fsRdPerm, &refNum, &already), mapReadErr);
	EXPECT_EQ(refNum, -1);
	EXPECT_FALSE(already);
	EXPECT_EQ(OpenMacResourceFile(FileAt(fFolder.Path("none/x.rsrc")).Get(), fsRdPerm, &refNum), fnfErr);
	EXPECT_EQ(OpenMacResourceFile(FileAt(fFolder.Path("missing.rsrc")).Get(), fsRdPerm, &refNum), mapReadErr);
	EXPECT_EQ(refNum, -1);

	qztest::WriteResourceFile(fFolder.Path("a.rsrc"), { { qztest::Type("TEXT"), 1, "a" } });
	VRefPtr<VFile> file = FileAt(fFolder.Path("a.rsrc"));
	ASSERT_EQ(OpenMacResourceFile(file.Get(), fsRdPerm, &refNum, &already), noErr);
	EXPECT_NE(refNum, -1);
	EXPECT_FALSE(already);
	EXPECT_EQ(EmuGetOption(kEmuOptionOpeningResources), 0) << "restored after the opening";

	// Open already: the same number, and no second opening.
	sWORD again = -1;
	ASSERT_EQ(OpenMacResourceFile(file.Get(), fsRdPerm, &again, &already), noErr);
	EXPECT_EQ(again, refNum);
	EXPECT_TRUE(already);
	EXPECT_EQ(EmuCountOpenResFiles(), 1);

	// The FSSpec and the file it stands for.
	FSSpec spec;
	ASSERT_TRUE(FileToMacFileSpec(*file, spec));
	VRefPtr<VFile> back(MacFileSpecToFile(spec), false);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->GetPath(), file->GetPath());
	EXPECT_FALSE(FileToMacFileSpec(*FileAt(fFolder.Path("none/x.rsrc")), spec));
}

TEST_F(MacResourceFiles, CreatingMakesAnEmptyResourceFile)
{
	EXPECT_EQ(CreateMacResourceFile(nullptr, true), noErr);
	EXPECT_EQ(CreateMacResourceFile(FileAt(fFolder.Path("none/x.rsrc")).Get(), true), fnfErr);
	for (bool plain : { true, false }) {
		std::string path = fFolder.Path(plain ? "plain.rsrc" : "program.rsrc");
		ASSERT_EQ(CreateMacResourceFile(FileAt(path).Get(), plain), noErr);
		EXPECT_EQ(EmuGetOption(kEmuOptionOpeningResources), 0);
		MacResourceFork fork;
		EXPECT_EQ(ReadMacResourceForkFile(path, fork), noErr);
		EXPECT_TRUE(fork.fResources.empty());
		// A second creation keeps the file it finds.
		EXPECT_EQ(CreateMacResourceFile(FileAt(path).Get(), plain), dupFNErr);
	}
}

} // namespace
