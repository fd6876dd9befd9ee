// The restore dialog "BackupRestoreP" run for real on a headless desk: with an imposed folder
// the restore starts as the dialog opens and the dialog closes by itself once its process has
// extracted the archive; a restore stopped through the dialog's stop flag ends with nothing
// claimed; without an archive a cancelled file dialog shows no restore dialog.

#include "support/DialogProcessFixture.h"
#include "support/TempFolder.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/VRestoreRun.h"
#include "forms/dialogs/RestoreDialog.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

using RestoreDialog = DialogProcessFixture;

std::string ReadAll(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// An archive of Base.QzD (a quarter of a megabyte of numbered lines) as the data file.
std::string MakeArchive(const qztest::TempFolder& inFolder)
{
	fs::create_directories(inFolder.Path("src"));
	{
		std::ofstream data(inFolder.Path("src/Base.QzD"), std::ios::binary);
		for (int i = 0; i < 20000; ++i)
			data << "record " << i << '\n';
	}
	VArchiveStreamWrapper writer;
	writer.SetBasePath(VFilePath(VString((inFolder.Path("src") + "/").c_str())));
	VRefPtr<VFile> data(new VFile(VString(inFolder.Path("src/Base.QzD").c_str())), false);
	EXPECT_EQ(writer.AddFile(data.Get(), VString("DataFile")), VE_OK);
	const std::string path = inFolder.Path("Base[0001].QZBK");
	VRefPtr<VFile> archive(new VFile(VString(path.c_str())), false);
	writer.SetArchiveFile(archive.Get());
	EXPECT_EQ(writer.Proceed(), VE_OK);
	return path;
}

// A watcher whose stop is set from the start, counting the progress calls.
class StoppedWatcher final : public IRestoreWatcher {
public:
	void SetRestoreProgress(sLONG) override { ++fCalls; }
	bool IsRestoreStopped() const override { return true; }
	int fCalls = 0;
};

} // namespace

TEST_F(RestoreDialog, AnImposedFolderIsRestoredIntoAtOnceAndTheDialogClosesByItself)
{
	qztest::TempFolder folder("restoredialog");
	const std::string archive = MakeArchive(folder);
	const VFilePath imposed(VString((folder.Path("into") + "/").c_str()));
	bool restored = false;
	VFilePath destination;
	RunInDialogTask([&](VQzTask*) {
		const VString archivePath(archive.c_str());
		restored = OpenRestoreDialog(destination, &archivePath, &imposed);
	});
	EXPECT_TRUE(restored);
	EXPECT_EQ(destination.GetPath().ToUTF8(), imposed.GetPath().ToUTF8());
	EXPECT_EQ(ReadAll(folder.Path("into/Base.QzD")), ReadAll(folder.Path("src/Base.QzD")));
	EXPECT_EQ(GetShownRestoreDialog(), nullptr) << "the dialog no longer follows restores";
}

TEST_F(RestoreDialog, AStoppedRestoreEndsWithAnAbortAndTheDefaultFolderIsBesideTheArchive)
{
	qztest::TempFolder folder("restoredialog");
	const std::string archive = MakeArchive(folder);
	EXPECT_EQ(DefaultRestoreFolder(VString(archive.c_str())).GetPath().ToUTF8(), folder.Path("Base[0001]") + "/");
	StoppedWatcher watcher;
	SetShownRestoreDialog(&watcher);
	VString structure, data;
	EXPECT_EQ(RestoreArchive(VString(archive.c_str()), VString(folder.Path("stopped").c_str()), structure, data), VE_USER_ABORT);
	SetShownRestoreDialog(nullptr);
	EXPECT_GT(watcher.fCalls, 0) << "the dialog was told the progress";
	// Without a dialog nothing stops it.
	EXPECT_EQ(RestoreArchive(VString(archive.c_str()), VString(folder.Path("whole").c_str()), structure, data), VE_OK);
	EXPECT_EQ(data.ToUTF8(), folder.Path("whole/Base.QzD"));
	EXPECT_EQ(ReadAll(folder.Path("whole/Base.QzD")), ReadAll(folder.Path("src/Base.QzD")));
}

TEST_F(RestoreDialog, WithoutAnArchiveACancelledFileDialogShowsNoRestoreDialog)
{
	bool restored = true;
	VFilePath destination(VString("/tmp/x/"));
	RunInDialogTask([&](VQzTask*) { restored = OpenRestoreDialog(destination, nullptr, nullptr); });
	EXPECT_FALSE(restored);
	EXPECT_TRUE(destination.GetPath().IsEmpty());
}
