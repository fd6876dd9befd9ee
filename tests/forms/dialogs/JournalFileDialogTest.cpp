// The opening's question "LogFileNotFound" on a headless desk, its file dialogs answered by a
// scripted runner: a file chosen closes it accepted, a file dialog left without a choice keeps
// it open, "bDebug" closes it cancelled with the choice to work without journal; the new
// journal's name is proposed from the missing one and always gets the journal's extension.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/JournalFileDialog.h"
#include "forms/dialogs/VQzDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

using JournalFileDialog = DialogProcessFixture;

// Answers each file dialog with the next path (an empty one: cancelled), keeping the requests.
class ScriptedFileDialogs : public IFileDialogRunner {
public:
	bool RunFileDialogRequest(const VFileDialogRequest& inRequest, std::vector<VFilePath>& outPaths) override
	{
		fRequests.push_back(inRequest);
		outPaths.clear();
		if (fAnswers.empty() || fAnswers.front().empty()) {
			if (!fAnswers.empty())
				fAnswers.erase(fAnswers.begin());
			return false;
		}
		outPaths.push_back(VFilePath(VString(fAnswers.front().c_str())));
		fAnswers.erase(fAnswers.begin());
		return true;
	}
	std::vector<std::string> fAnswers;
	std::vector<VFileDialogRequest> fRequests;
};

} // namespace

TEST_F(JournalFileDialog, AChosenFileAcceptsALeftFileDialogKeepsItOpen)
{
	struct Case {
		const char* fName;
		std::vector<const char*> fClicks;
		std::vector<std::string> fAnswers;
		sLONG fChoice;
		bool fAccepted;
		bool fClosed;
		const char* fPath;
	};
	const Case cases[] = {
		{ "open, chosen", { "bOpen" }, { "/d/Old.journal" }, kJournalChoiceOpen, true, true, "/d/Old.journal" },
		{ "create, a name typed without extension", { "bCreate" }, { "/d/New" }, kJournalChoiceCreate, true, true, "/d/New.journal" },
		{ "open left, then without", { "bOpen", "bDebug" }, { "" }, kJournalChoiceWithout, false, true, "" },
		{ "create left", { "bCreate" }, { "" }, kJournalChoiceCreate, false, false, "" },
	};
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		for (const Case& c : cases) {
			SCOPED_TRACE(c.fName);
			ScriptedFileDialogs files;
			files.fAnswers = c.fAnswers;
			StServiceInstaller<IFileDialogRunner> installed(FileDialogRunnerSlot(), &files);
			const VFilePath missing(VString("/data/Base.journal"));
			VJournalOpenCreateDelegate delegate(&missing);
			EXPECT_EQ(delegate.GetDefaultName().ToUTF8(), "Base.journal");
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("LogFileNotFound"), &delegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			for (const char* click : c.fClicks) {
				EXPECT_FALSE(dialog->IsAccepted() || dialog->IsCancelled()) << "open before " << click;
				delegate.OnObjectCommand(dialog.Get(), nullptr, VString(click));
			}
			EXPECT_EQ(delegate.GetChoice(), c.fChoice);
			EXPECT_EQ(delegate.IsAccepted(), c.fAccepted);
			EXPECT_EQ(dialog->IsAccepted(), c.fAccepted);
			EXPECT_EQ(dialog->IsCancelled(), c.fClosed && !c.fAccepted);
			EXPECT_EQ(delegate.GetChosenPath().GetPath().ToUTF8(), c.fPath);
			ASSERT_FALSE(files.fRequests.empty());
			const VFileDialogRequest& first = files.fRequests.front();
			const bool save = first.fMode != EFileDialogMode::kOpen;
			EXPECT_EQ(save, std::string(c.fClicks.front()) == "bCreate");
			if (save) {
				EXPECT_EQ(first.fDefaultName.ToUTF8(), "Base.journal") << "the missing journal's name proposed";
			}
		}
	});
}
