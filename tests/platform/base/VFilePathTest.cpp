/*
 * Builds paths from text, from a base folder plus relative text, and by chained editing steps,
 * then compares the resulting text with the expected one. The first two tests run through tables
 * and print a row's input when it fails. An invalid path is recognised by its empty text, which
 * the first test checks together with IsValid. The tests create no files, so the paths they name
 * need not exist.
 */
#include "platform/base/VFilePath.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(VFilePathTest, FullPathsAreNormalised)
{
	// A trailing slash marks a folder and survives normalising, while doubled slashes and "."
	// steps vanish. "/a/b/.." ends as "/a/", a folder, because going up drops b and leaves its
	// parent. Climbing above the root makes the whole path invalid instead of stopping at "/".
	const struct {
		const char* fText;
		FilePathStyle fStyle;
		const char* fExpected; // empty: invalid
	} kCases[] = {
		{ "/a/b/c.txt", FPS_POSIX, "/a/b/c.txt" },
		{ "/a//b/./c/", FPS_POSIX, "/a/b/c/" },
		{ "/a/b/../c", FPS_POSIX, "/a/c" },
		{ "/a/b/..", FPS_POSIX, "/a/" },
		{ "/", FPS_POSIX, "/" },
		{ "/..", FPS_POSIX, "" },
		{ "/a/../../etc", FPS_POSIX, "" },
		{ "/a\\b", FPS_POSIX, "/a\\b" },
		{ "/a\\b\\", FPS_SYSTEM, "/a/b/" },
		{ "", FPS_POSIX, "" },
	};
	for (const auto& c : kCases) {
		VFilePath path(VString(c.fText), c.fStyle);
		EXPECT_EQ(path.GetPath(), VString(c.fExpected)) << c.fText;
		EXPECT_EQ(path.IsValid(), *c.fExpected != 0) << c.fText;
	}
}

TEST(VFilePathTest, RelativePathsResolveAgainstAFolder)
{
	VFilePath base(VString("/db/app/"));
	// Resolving does not confine the result to the base: one step up from "/db/app/" gives
	// "/db/other.txt". Four steps up pass the root, as the base has only two levels, and give an
	// invalid path.
	const struct {
		const char* fRelative;
		FilePathStyle fStyle;
		const char* fExpected;
	} kCases[] = {
		{ "Resources\\pic.png", FPS_SYSTEM, "/db/app/Resources/pic.png" },
		{ "Resources/sub/", FPS_POSIX, "/db/app/Resources/sub/" },
		{ "../other.txt", FPS_POSIX, "/db/other.txt" },
		{ "", FPS_POSIX, "/db/app/" },
		{ "..\\..\\..\\..\\etc\\passwd", FPS_SYSTEM, "" },
		{ "x/..", FPS_POSIX, "/db/app/" },
	};
	for (const auto& c : kCases) {
		VFilePath path(base, VString(c.fRelative), c.fStyle);
		EXPECT_EQ(path.GetPath(), VString(c.fExpected)) << c.fRelative;
	}
	// A file path as base resolves from its folder.
	VFilePath fromFile(VFilePath(VString("/db/app/base.qz")), VString("x.txt"));
	EXPECT_EQ(fromFile.GetPath(), VString("/db/app/x.txt"));
}

TEST(VFilePathTest, NamesExtensionsAndParents)
{
	VFilePath file(VString("/data/My Base.4.qzd"));
	VString text;
	EXPECT_TRUE(file.IsFile());
	EXPECT_TRUE(file.GetFileName(text));
	EXPECT_EQ(text, VString("My Base.4.qzd"));
	// Only the last extension is left out, so the dot before the 4 stays part of the name.
	EXPECT_TRUE(file.GetFileName(text, false));
	EXPECT_EQ(text, VString("My Base.4"));
	EXPECT_TRUE(file.GetExtension(text));
	EXPECT_EQ(text, VString("qzd"));
	EXPECT_FALSE(file.GetFolderName(text));

	VFilePath renamed(file);
	// The extension is given with its dot here, yet the result has a single one. An empty
	// extension takes the dot away too.
	renamed.SetFileExtension(".QzIndx");
	EXPECT_EQ(renamed.GetPath(), VString("/data/My Base.4.QzIndx"));
	renamed.SetFileExtension(VString());
	EXPECT_EQ(renamed.GetPath(), VString("/data/My Base.4"));
	VFilePath hidden(VString("/data/.profile"));
	EXPECT_FALSE(hidden.GetExtension(text));

	// The folder of a file holds it; a folder path stays as it is.
	VFilePath folder(file);
	folder.ToFolder();
	EXPECT_EQ(folder.GetPath(), VString("/data/"));
	folder.ToFolder();
	EXPECT_EQ(folder.GetPath(), VString("/data/"));
	// These calls change the path they are made on, so the result of the chain is read from folder
	// itself.
	folder.ToSubFolder("Resources").ToSubFile("My Base.4.qzd");
	EXPECT_EQ(folder.GetPath(), VString("/data/Resources/My Base.4.qzd"));
	// The whole file name, extension included, becomes the folder's name.
	folder.FileToFolderOfSameName().ToSubFile("log.txt");
	EXPECT_EQ(folder.GetPath(), VString("/data/Resources/My Base.4.qzd/log.txt"));
	EXPECT_TRUE(folder.ToParent());
	EXPECT_EQ(folder.GetPath(), VString("/data/Resources/My Base.4.qzd/"));

	VFilePath root(VString("/"));
	// Having no parent is reported by the result and leaves the path as it was, unlike a bad name,
	// which invalidates it.
	EXPECT_FALSE(root.ToParent());
	EXPECT_EQ(root.GetPath(), VString("/"));

	// Names never carry separators or climb out.
	for (const char* bad : { "a/b", "..", ".", "" }) {
		VFilePath p(VString("/data/"));
		p.ToSubFile(VString(bad));
		EXPECT_FALSE(p.IsValid()) << bad;
	}
}

TEST(VFilePathTest, ChildrenAndRelativePaths)
{
	VFilePath resources(VString("/db/Resources/"));
	VFilePath inside(VString("/db/Resources/img/a.png"));
	// Shares the leading characters "/db/Resources" with the folder, so a comparison that ignored
	// the separator would take it for a child.
	VFilePath sibling(VString("/db/ResourcesOld/a.png"));
	EXPECT_TRUE(inside.IsChildOf(resources));
	EXPECT_FALSE(sibling.IsChildOf(resources));
	EXPECT_FALSE(resources.IsChildOf(resources));
	VString relative;
	EXPECT_TRUE(inside.GetRelativePath(resources, relative));
	EXPECT_EQ(relative, VString("img/a.png"));
	// The text still holds "img/a.png" from the call before, so this shows that a failure empties
	// it.
	EXPECT_FALSE(sibling.GetRelativePath(resources, relative));
	EXPECT_TRUE(relative.IsEmpty());
	// A folder relative to itself succeeds with an empty text. Only the returned value tells this
	// from a failure.
	EXPECT_TRUE(resources.GetRelativePath(resources, relative));
	EXPECT_TRUE(relative.IsEmpty());
}
