/*
 * Exercises folder iteration, creation, renaming, moving, deletion, copying, the trash and the
 * lookup of system folders against a real tree on disk. The tests work below the folder that the
 * fixture holds in fFolder and name their items relative to it through helpers such as Folder,
 * Native, Write and Read. Symbolic links and permissions are set with POSIX calls. Steps inside a
 * test build on the tree left by the steps before them, so their order matters. The trash and
 * system folder tests set environment variables before they call the code, because those variables
 * decide which paths it uses.
 */
#include "VFileTestSupport.h"

#include "platform/base/VFileIterator.h"
#include "platform/base/VTrash.h"

#include <algorithm>
#include <set>

#include <unistd.h>

using namespace ulmo;

using VFolderTest = TempFolderTest;

namespace {

// Runs an iterator of either kind to its end and collects the names it delivers. The count is read
// after the loop, so it tells how many objects were delivered in all.
template <class Iterator>
std::multiset<std::string> Names(const VFolder* inFolder, FileIteratorOptions inOptions, sLONG* outCount = nullptr)
{
	// A multiset keeps duplicates: a resolved link yields its target's name a second time, and a
	// plain set would hide that.
	std::multiset<std::string> names;
	Iterator it(inFolder, inOptions);
	for (; it.IsValid(); ++it) {
		VString name;
		it->GetName(name);
		names.insert(name.ToUTF8());
	}
	if (outCount)
		*outCount = it.GetCount();
	return names;
}

} // namespace

TEST_F(VFolderTest, IteratorsDeliverWhatTheOptionsAsk)
{
	// An empty folder: no current object at once, and a count of 0.
	VFileIterator empty(fFolder.Get());
	EXPECT_FALSE(empty.IsValid());
	EXPECT_EQ(empty.GetCount(), 0);

	ASSERT_EQ(Folder("sub")->Create(), VE_OK);
	ASSERT_EQ(Folder(".cache")->Create(), VE_OK);
	Write("a.txt", "a");
	Write("b.txt", "b");
	Write(".hidden", "h");
	// One link to a folder, one to a file and one to nothing, so that each kind of target is met
	// when links are resolved.
	ASSERT_EQ(::symlink(Native("sub").c_str(), Native("to-sub").c_str()), 0);
	ASSERT_EQ(::symlink(Native("a.txt").c_str(), Native("to-a").c_str()), 0);
	ASSERT_EQ(::symlink(Native("gone").c_str(), Native("broken").c_str()), 0);

	using S = std::multiset<std::string>;
	// With FI_RESOLVE_ALIASES the file list loses two links: "to-sub" turns into a folder and
	// "broken" has no target. "to-a" becomes a second "a.txt", which gives three entries. In the
	// folder list "to-sub" likewise becomes a second "sub".
	const struct {
		bool fFolders;
		FileIteratorOptions fOptions;
		S fExpected;
	} kCases[] = {
		// Links are files (aliases) unless resolved; resolved, they are what they point to.
		{ false, FI_WANT_FILES, S{ "a.txt", "b.txt", "to-sub", "to-a", "broken" } },
		{ false, FI_WANT_FILES | FI_WANT_INVISIBLES, S{ "a.txt", "b.txt", ".hidden", "to-sub", "to-a", "broken" } },
		{ false, FI_WANT_FILES | FI_RESOLVE_ALIASES, S{ "a.txt", "a.txt", "b.txt" } },
		{ true, FI_WANT_FOLDERS, S{ "sub" } },
		{ true, FI_WANT_FOLDERS | FI_WANT_INVISIBLES, S{ "sub", ".cache" } },
		{ true, FI_WANT_FOLDERS | FI_RESOLVE_ALIASES, S{ "sub", "sub" } },
	};
	for (const auto& c : kCases) {
		// Starts at -1, which no expected size can equal, so a count that is never written fails
		// the check.
		sLONG count = -1;
		S names = c.fFolders ? Names<VFolderIterator>(fFolder.Get(), c.fOptions, &count) : Names<VFileIterator>(fFolder.Get(), c.fOptions, &count);
		EXPECT_EQ(names, c.fExpected) << c.fOptions;
		EXPECT_EQ(count, sLONG(c.fExpected.size())) << c.fOptions;
	}
	// The resolved entries are the targets (both "sub" and the link to it give the same folder).
	VFolderIterator resolved(fFolder.Get(), FI_WANT_FOLDERS | FI_RESOLVE_ALIASES);
	sLONG subs = 0;
	// Each comparison adds 0 or 1. The expected path goes through canonical because the temporary
	// folder may itself lie behind a link, and gets a "/" because a folder's native path ends with
	// one.
	for (; resolved.IsValid(); ++resolved)
		subs += resolved->GetPath().GetNativePath() == std::filesystem::canonical(Native("sub")).string() + "/";
	EXPECT_EQ(subs, 2);

	// First starts over.
	VFileIterator again(fFolder.Get(), FI_WANT_FILES | FI_RESOLVE_ALIASES);
	// The iterator is run past its last object first, so First has to bring it back from the
	// invalid state. The count restarts as well: it is 1 for the object just delivered, not 4.
	while (again.IsValid())
		++again;
	EXPECT_NE(again.First(), nullptr);
	EXPECT_EQ(again.GetCount(), 1);

	std::vector<VString> contents;
	ASSERT_EQ(fFolder->GetContents(contents, FI_WANT_FILES | FI_RESOLVE_ALIASES), VE_OK);
	EXPECT_EQ(contents.size(), 3u); // a.txt, b.txt and the link to a.txt
	// A missing folder iterates nothing.
	EXPECT_FALSE(VFileIterator(Folder("missing").Get()).IsValid());
}

TEST_F(VFolderTest, CreateRenameMoveDelete)
{
	auto deep = Folder("one/two/three");
	EXPECT_FALSE(deep->Exists());
	// Create makes the last level only; "one/two" is missing, so it fails and leaves the work to
	// CreateRecursive.
	EXPECT_EQ(deep->Create(), VE_FOLDER_NOT_FOUND);
	ASSERT_EQ(deep->CreateRecursive(), VE_OK);
	EXPECT_TRUE(deep->Exists());
	// An existing folder is a success for CreateRecursive but an error for Create.
	EXPECT_EQ(deep->CreateRecursive(), VE_OK);
	EXPECT_EQ(deep->Create(), VE_FOLDER_ALREADY_EXISTS);
	Write("one/two/file.txt", "x");
	// A file already holds this name, so even the recursive form cannot make the folder.
	EXPECT_EQ(Folder("one/two/file.txt")->CreateRecursive(), VE_FOLDER_CANNOT_CREATE);

	VFolder* renamed = nullptr;
	ASSERT_EQ(Folder("one/two")->Rename("deux", &renamed), VE_OK);
	// Rename hands out a reference through its second argument; false makes the VRefPtr take it
	// over instead of adding another.
	VRefPtr<VFolder> holder(renamed, false);
	EXPECT_TRUE(Folder("one/deux/three")->Exists());
	EXPECT_EQ(Read("one/deux/file.txt"), "x");
	// The argument is a plain name, not a path: a slash in it is refused rather than read as a
	// move.
	EXPECT_EQ(Folder("one/deux")->Rename("a/b"), VE_FILE_BAD_NAME);

	ASSERT_EQ(Folder("other")->Create(), VE_OK);
	ASSERT_EQ(Folder("one/deux")->Move(*Folder("other")), VE_OK);
	EXPECT_TRUE(Folder("other/deux/three")->Exists());
	// Into itself is refused.
	EXPECT_NE(Folder("other")->Move(*Folder("other/deux")), VE_OK);
	// The refused move must leave the tree as it was.
	EXPECT_TRUE(Folder("other/deux")->Exists());

	EXPECT_FALSE(Folder("other")->IsEmpty());
	// Without the recursive flag a folder that still holds "three" and "file.txt" stays.
	EXPECT_EQ(Folder("other/deux")->Delete(false), VE_FOLDER_NOT_EMPTY);
	ASSERT_EQ(Folder("other/deux")->Delete(true), VE_OK);
	EXPECT_FALSE(Folder("other/deux")->Exists());
	EXPECT_TRUE(Folder("other")->IsEmpty());
	EXPECT_EQ(Folder("other/deux")->Delete(true), VE_FOLDER_NOT_FOUND);
}

TEST_F(VFolderTest, DeletingFollowsNoLinks)
{
	ASSERT_EQ(Folder("keep")->CreateRecursive(), VE_OK);
	Write("keep/precious.txt", "p");
	ASSERT_EQ(Folder("doomed")->CreateRecursive(), VE_OK);
	// The link sits inside the folder to be emptied and points out of it. Following it would
	// delete "precious.txt"; only the link itself may go.
	ASSERT_EQ(::symlink(Native("keep").c_str(), Native("doomed/link").c_str()), 0);
	ASSERT_EQ(Folder("doomed")->DeleteContents(), VE_OK);
	// DeleteContents empties the folder but keeps the folder itself.
	EXPECT_TRUE(Folder("doomed")->Exists());
	EXPECT_TRUE(Folder("doomed")->IsEmpty());
	EXPECT_EQ(Read("keep/precious.txt"), "p");

	// A locked tree goes with DeleteForced.
	ASSERT_EQ(Folder("locked/inner")->CreateRecursive(), VE_OK);
	// Has to be written before the chmod below: mode 0500 takes away write permission on "inner",
	// and then an ordinary user can neither add nor remove entries there.
	Write("locked/inner/f.txt", "f");
	::chmod(Native("locked/inner").c_str(), 0500);
	ASSERT_EQ(Folder("locked")->DeleteForced(), VE_OK);
	EXPECT_FALSE(Folder("locked")->Exists());
}

TEST_F(VFolderTest, CopyingFolders)
{
	ASSERT_EQ(Folder("src/sub")->CreateRecursive(), VE_OK);
	Write("src/a.txt", "A");
	Write("src/sub/b.txt", "B");
	ASSERT_EQ(Folder("dest")->Create(), VE_OK);

	VFolder* copy = nullptr;
	// The copy goes below the destination under the source's own name, so "src" ends up as
	// "dest/src".
	ASSERT_EQ(Folder("src")->CopyTo(*Folder("dest"), &copy), VE_OK);
	VRefPtr<VFolder> holder(copy, false);
	EXPECT_EQ(Read("dest/src/sub/b.txt"), "B");
	EXPECT_EQ(Folder("src")->CopyTo(*Folder("dest")), VE_FOLDER_ALREADY_EXISTS);
	// The last argument gives the copy another name, which avoids the clash with the existing
	// "dest/src".
	ASSERT_EQ(Folder("src")->CopyTo(*Folder("dest"), nullptr, FCP_Default, "renamed"), VE_OK);
	EXPECT_EQ(Read("dest/renamed/a.txt"), "A");

	Write("src/a.txt", "A2");
	ASSERT_EQ(Folder("src")->CopyTo(*Folder("dest"), nullptr, FCP_Overwrite), VE_OK);
	EXPECT_EQ(Read("dest/src/a.txt"), "A2");

	// Contents into a folder made on the way; never into itself.
	ASSERT_EQ(Folder("src")->CopyContentsTo(*Folder("flat/copy")), VE_OK);
	// The contents land directly in the target: "flat/copy/sub", with no "src" level between.
	EXPECT_EQ(Read("flat/copy/sub/b.txt"), "B");
	EXPECT_EQ(Folder("src")->CopyContentsTo(*Folder("src/sub/deeper")), VE_FOLDER_CANNOT_COPY);
	// The refusal comes before anything is created, so no half-made target is left inside the
	// source.
	EXPECT_FALSE(Folder("src/sub/deeper")->Exists());
}

TEST_F(VFolderTest, TrashKeepsTheItemAndWhereItCameFrom)
{
	// Puts the trash at "data/Trash" in the test folder; it must be set before the first
	// MoveToTrash.
	SetEnv("XDG_DATA_HOME", Native("data"));
	ASSERT_EQ(Folder("work/old")->CreateRecursive(), VE_OK);
	Write("work/old/x.txt", "x");
	Write("work/old name.txt", "1");
	ASSERT_EQ(Folder("work/old")->MoveToTrash(), VE_OK);
	ASSERT_EQ(File("work/old name.txt")->MoveToTrash(), VE_OK);
	EXPECT_FALSE(Folder("work/old")->Exists());
	EXPECT_EQ(Read("data/Trash/files/old/x.txt"), "x");
	std::string info = Read("data/Trash/info/old name.txt.trashinfo");
	// Searching backwards from position 0 can match only at the very start, so this checks the
	// prefix.
	EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
	// The path is stored percent-encoded: the space in "old name.txt" becomes %20.
	EXPECT_NE(info.find("/work/old%20name.txt\nDeletionDate="), std::string::npos);
	// The same name again gets another name in the trash.
	Write("work/old name.txt", "2");
	ASSERT_EQ(File("work/old name.txt")->MoveToTrash(), VE_OK);
	EXPECT_EQ(Read("data/Trash/files/old name.txt.2"), "2");
	EXPECT_EQ(File("work/nothing")->MoveToTrash(), VE_FILE_NOT_FOUND);
}

TEST_F(VFolderTest, SystemFoldersFollowTheXDGVariables)
{
	SetEnv("HOME", Native("home"));
	UnsetEnv("XDG_DOCUMENTS_DIR");
	// Every row expects a different folder that no earlier row has made. The loop relies on this,
	// since it first checks that the folder is absent and then has it created.
	const struct {
		ESystemFolderKind fKind;
		const char* fVariable;
		const char* fValue; // relative to the test folder; null: unset
		const char* fExpected;
	} kCases[] = {
		{ eFK_UserPreferences, "XDG_CONFIG_HOME", "cfg", "cfg/" },
		{ eFK_UserPreferences, "XDG_CONFIG_HOME", nullptr, "home/.config/" },
		{ eFK_UserApplicationData, "XDG_DATA_HOME", "data", "data/" },
		{ eFK_UserApplicationData, "XDG_DATA_HOME", nullptr, "home/.local/share/" },
		{ eFK_UserCache, "XDG_CACHE_HOME", "cache", "cache/" },
		{ eFK_CommonApplicationData, "XDG_STATE_HOME", nullptr, "home/.local/state/" },
		{ eFK_Temporary, "TMPDIR", "tmp", "tmp/" },
		{ eFK_UserDocuments, "XDG_CONFIG_HOME", nullptr, "home/Documents/" },
	};
	for (const auto& c : kCases) {
		if (c.fValue)
			SetEnv(c.fVariable, Native(c.fValue));
		else
			UnsetEnv(c.fVariable);
		std::string expected = Native(c.fExpected);
		// Not made unless asked for.
		EXPECT_EQ(VFolder::RetainSystemFolder(c.fKind, false), nullptr) << c.fKind;
		VRefPtr<VFolder> folder(VFolder::RetainSystemFolder(c.fKind, true), false);
		ASSERT_TRUE(folder) << c.fKind;
		EXPECT_EQ(folder->GetPath().GetNativePath(), expected) << c.fKind;
		EXPECT_TRUE(folder->Exists());
	}
	// A relative value is no value: the default applies.
	SetEnv("XDG_CONFIG_HOME", "relative/cfg");
	// GetSystemFolderPath only answers the path.
	VFilePath path;
	ASSERT_TRUE(VFolder::GetSystemFolderPath(eFK_UserPreferences, path));
	EXPECT_EQ(path.GetNativePath(), Native("home/.config/"));

	// The documents folder that the user's user-dirs.dirs names.
	ASSERT_EQ(Folder("home/.config")->CreateRecursive(), VE_OK);
	// Drops the relative value set above, so that the configuration folder is "home/.config" by
	// default.
	UnsetEnv("XDG_CONFIG_HOME");
	// The reader has to skip the comment line, take off the quotes, replace $HOME and keep the
	// space in the name.
	Write("home/.config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs Here\"\n");
	ASSERT_TRUE(VFolder::GetSystemFolderPath(eFK_UserDocuments, path));
	EXPECT_EQ(path.GetNativePath(), Native("home/Docs Here/"));

	ASSERT_TRUE(VFolder::GetSystemFolderPath(eFK_Executable, path));
	auto executable = VRefPtr<VFolder>::Make(path);
	std::vector<VString> names;
	ASSERT_EQ(executable->GetContents(names, FI_WANT_FILES), VE_OK);
	// The folder must contain the running test program, so this name has to match that of the
	// built executable.
	EXPECT_NE(std::find(names.begin(), names.end(), VString("qz_tests_platform")), names.end());
}
