// The file dialog: what a run answers for the paths the user chose (the kinds checked in
// order, a save dialog's one path, a cancel), the toolkit flags of the option bits and the
// rows a folder lists. A runner in the slot answers as the user would.

#include "forms/dialogs/FileDialog.h"

#include "forms/context/ByteOrderRoutines.h"

#include "platform/base/VErrorContext.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Runs the file and folder dialogs against a temporary folder, with a scripted runner standing in
// the slot for the user. A test sets the runner's choice and confirmation, calls RunFileDialog or
// RunFolderDialog, then checks the answer, the paths and the request the runner recorded. The
// fixture also creates the files that the listing test reads. The flag mapping needs none of this,
// and the headless test stays outside the fixture because it needs the slot without a runner.
class ChoosingRunner : public IFileDialogRunner {
public:
	bool RunFileDialogRequest(const VFileDialogRequest& inRequest, std::vector<VFilePath>& outPaths) override
	{
		// Only the latest request is kept, so a test has to check it before its next run.
		fRequest = inRequest;
		++fRuns;
		// The choice is handed over even when fConfirm is false, so the empty list expected after
		// a cancel must be the work of RunFileDialog.
		outPaths = fChoice;
		return fConfirm;
	}
	std::vector<VFilePath> fChoice;
	bool fConfirm = true;
	VFileDialogRequest fRequest;
	int fRuns = 0;
};

class FileDialogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The process number keeps test processes running at the same time out of each other's
		// folder.
		fFolder = std::filesystem::temp_directory_path() / ("qz_file_dialog_" + std::to_string(::getpid()));
		std::filesystem::create_directories(fFolder / "sub");
		// C.TXT exercises the comparison without case and the sort order; .hidden.txt matches the
		// text kind but must stay out of the listings.
		for (const char* name : { "a.txt", "b.png", "C.TXT", ".hidden.txt" })
			std::ofstream(fFolder / name) << "x";
	}
	void TearDown() override
	{
		std::filesystem::remove_all(fFolder);
		// Drops errors left in the task's context, so they do not reach the next test.
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
	}
	VFilePath Folder() const { return VFilePath(VString((fFolder.string() + "/").c_str())); }
	VFilePath File(const char* inName) const { return VFilePath(Folder(), VString(inName)); }

	std::filesystem::path fFolder;
	ChoosingRunner fRunner;
	// Declared after fRunner and so destroyed before it: the runner outlives its installation in
	// the slot.
	StServiceInstaller<IFileDialogRunner> fInstalled{ FileDialogRunnerSlot(), &fRunner };
};

} // namespace

TEST_F(FileDialogTest, TheAnswerChecksEachChosenPathAgainstTheKinds)
{
	struct Case {
		const char* fKinds;
		std::vector<const char*> fChosen;
		bool fConfirm;
		bool fAnswer;
		// The list size matters beside the answer. With kind ".txt", choosing a.txt and b.png
		// answers false but leaves 2 paths, while a cancel answers false and leaves 0.
		size_t fPaths;
	};
	const Case cases[] = {
		{ ".txt", { "a.txt", "b.png" }, true, false, 2 }, // the second file's kind is foreign
		{ ".txt", { "b.png", "a.txt" }, true, false, 2 },
		{ ".txt", { "a.txt", "C.TXT" }, true, true, 2 }, // extensions compare without case
		{ "txt;png", { "a.txt", "b.png" }, true, true, 2 },
		{ "*", { "b.png" }, true, true, 1 }, // no kinds: whether confirmed
		{ "", { "b.png" }, true, true, 1 },
		{ ".txt", { "a.txt" }, false, false, 0 }, // cancelled: the list stays empty
		{ ".txt", { "noextension" }, true, false, 1 },
	};
	for (const Case& c : cases) {
		fRunner.fChoice.clear();
		for (const char* name : c.fChosen)
			fRunner.fChoice.push_back(File(name));
		fRunner.fConfirm = c.fConfirm;
		// The stale entry shows that the run replaces the list: two chosen files must give 2
		// paths, not 3, and a cancel must give none.
		std::vector<VFilePath> paths{ File("stale.txt") };
		const VFilePath folder = Folder();
		EXPECT_EQ(RunFileDialog(&folder, VString(), VString(c.fKinds), VString("Pick"), 0, paths, nullptr), c.fAnswer) << c.fKinds << " " << c.fChosen.front();
		EXPECT_EQ(paths.size(), c.fPaths) << c.fKinds;
		EXPECT_EQ(fRunner.fRequest.fMode, EFileDialogMode::kOpen);
		EXPECT_EQ(fRunner.fRequest.fFolder.GetPath(), folder.GetPath());
	}
}

TEST_F(FileDialogTest, ASaveDialogTakesItsDefaultNameAndAnswersOnePath)
{
	// Neither file exists in the folder, and the save still answers true. Two are offered so that
	// keeping just the first can be seen.
	fRunner.fChoice = { File("out.txt"), File("other.txt") };
	std::vector<VFilePath> paths;
	const VFilePath folder = Folder();
	EXPECT_TRUE(RunFileDialog(&folder, VString("out.txt"), VString(".txt"), VString(), kFileDialogSave, paths, nullptr));
	EXPECT_EQ(fRunner.fRequest.fMode, EFileDialogMode::kSave);
	EXPECT_EQ(fRunner.fRequest.fDefaultName, VString("out.txt"));
	ASSERT_EQ(paths.size(), 1u);
	EXPECT_EQ(paths[0].GetPath(), File("out.txt").GetPath());

	// An open dialog has no default name; a missing folder gives way to the documents folder.
	const VFilePath missing(VString((fFolder.string() + "/none/").c_str()));
	EXPECT_TRUE(RunFileDialog(&missing, VString("out.txt"), VString(), VString(), 0, paths, nullptr));
	EXPECT_TRUE(fRunner.fRequest.fDefaultName.IsEmpty());
	EXPECT_NE(fRunner.fRequest.fFolder.GetPath(), missing.GetPath());
	EXPECT_TRUE(fRunner.fRequest.fFolder.IsFolder());
}

TEST_F(FileDialogTest, AFolderDialogAnswersTheChosenFolder)
{
	VFilePath chosen;
	const VFilePath folder = Folder();
	fRunner.fChoice = { File("sub/") };
	ASSERT_TRUE(RunFolderDialog(&folder, VString("Where?"), chosen, nullptr));
	EXPECT_EQ(fRunner.fRequest.fMode, EFileDialogMode::kFolder);
	EXPECT_EQ(chosen.GetPath(), File("sub/").GetPath());
	// The runner still offers "sub/", so the false answer comes from the missing confirmation
	// alone.
	fRunner.fConfirm = false;
	EXPECT_FALSE(RunFolderDialog(&folder, VString(), chosen, nullptr));
}

TEST(FileDialogFlagsTest, EachOptionBitSetsOrClearsItsToolkitFlag)
{
	struct Case {
		sLONG fOptions;
		uLONG fDefaults;
		uLONG fFlags;
	};
	// The flags are combined by OR. Option 0x02 gives 0x410000, which already contains the
	// 0x400000 of option 0x04, so 0x0F yields 0x410000 + 0x01 + 0x08 = 0x410009.
	const Case cases[] = {
		{ 0x00, 0x0, 0x0 },
		{ 0x01, 0x0, 0x01 },
		{ 0x02, 0x0, 0x410000 },
		{ 0x04, 0x0, 0x400000 },
		{ 0x08, 0x0, 0x08 },
		{ 0x0F, 0x0, 0x410009 },
		{ 0x00, 0x410009 | 0x100, 0x100 }, // the named flags cleared, the others kept
		{ 0x30, 0x2, 0x2 }, // attach and save bits set no toolkit flag
	};
	for (const Case& c : cases)
		EXPECT_EQ(FileDialogToolkitFlags(c.fOptions, c.fDefaults), c.fFlags) << c.fOptions;
}

TEST_F(FileDialogTest, AFolderListsItsParentFoldersAndTheFilesOfTheKinds)
{
	auto texts = [](const std::vector<VString>& inRows) {
		std::vector<std::string> out;
		for (const VString& row : inRows)
			out.push_back(row.ToUTF8());
		return out;
	};
	VFileDialogFilter textOnly;
	AddFileKindsFromTypeList(textOnly, VString(".txt"));
	// The parent row comes first, then folders, then files. C.TXT precedes a.txt because capital
	// letters sort before small ones in byte order.
	EXPECT_EQ(texts(ListFileDialogEntries(Folder(), textOnly, false)), (std::vector<std::string>{ "../", "sub/", "C.TXT", "a.txt" }));
	// A filter without kinds lets b.png in, but the hidden file stays out.
	EXPECT_EQ(texts(ListFileDialogEntries(Folder(), VFileDialogFilter(), false)), (std::vector<std::string>{ "../", "sub/", "C.TXT", "a.txt", "b.png" }));
	// The last argument limits the rows to folders, whatever files the filter would accept.
	EXPECT_EQ(texts(ListFileDialogEntries(Folder(), textOnly, true)), (std::vector<std::string>{ "../", "sub/" }));
	const std::vector<std::string> root = texts(ListFileDialogEntries(VFilePath(VString("/")), VFileDialogFilter(), true));
	EXPECT_TRUE(root.empty() || root.front() != "../") << "the root has no parent row";
}

// Headless (no runner installed): nothing chosen, the answer false.
TEST(FileDialogHeadlessTest, NothingIsChosen)
{
	const VFilePath temporary(VString((std::filesystem::temp_directory_path().string() + "/").c_str()));
	// The list must be emptied even though no dialog could run.
	std::vector<VFilePath> paths{ VFilePath(temporary, VString("stale.txt")) };
	EXPECT_FALSE(RunFileDialog(&temporary, VString(), VString(".txt"), VString("Open"), 0, paths, nullptr));
	EXPECT_TRUE(paths.empty());
	VFilePath folder;
	EXPECT_FALSE(RunFolderDialog(&temporary, VString(), folder, nullptr));
}

TEST_F(FileDialogTest, ATypedNameIsTheFoldersEntryUnlessItIsAFullPath)
{
	struct Case {
		const char* fTyped;
		bool fResolved;
		std::string fPath; // "" for the folder itself
	};
	// The folder's path ends in a slash, so the expected paths can be formed by appending the
	// name.
	const std::string folder = Folder().GetPath().ToUTF8();
	// The fixture leaves "sub" empty, so "sub/a.txt" shows that a typed name resolves without the
	// file existing.
	const Case cases[] = {
		{ "a.txt", true, folder + "a.txt" },
		{ "sub/a.txt", true, folder + "sub/a.txt" },
		{ "/tmp/elsewhere.txt", true, "/tmp/elsewhere.txt" }, // not joined onto the listed folder
		{ "", false, "" },
	};
	for (const Case& c : cases) {
		VFilePath path;
		EXPECT_EQ(ResolveTypedFileName(Folder(), VString(c.fTyped), path), c.fResolved) << c.fTyped;
		if (c.fResolved) {
			EXPECT_EQ(path.GetPath().ToUTF8(), c.fPath) << c.fTyped;
		}
	}
}
