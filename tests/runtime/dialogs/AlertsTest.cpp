#include "runtime/dialogs/Alerts.h"

#include "../RuntimeTestSupport.h"

#include <string>
#include <vector>

using namespace ulmo;

namespace {

class AlertsTest : public RuntimeServicesTest {
protected:
	static VString Key(const char* inKey)
	{
		VString text;
		EXPECT_TRUE(GetApplicationLocalizationManager()->GetXliffString(VString(inKey), text)) << inKey;
		return text;
	}
};

// Without a sink an alert is printed on standard error as its text, never as the reference that
// names it.
TEST_F(AlertsTest, PrintedAlertsShowTheirTexts)
{
	struct Case {
		const char* fName;
		std::function<void()> fShow;
		VString fExpected;
	} cases[] = {
		{ "list item", [] { ShowAlertFromList(nullptr, 169, 1); }, ListText(169, 1) },
		{ "xliff key", [] { ShowPlainAlert(VString(":xliff:LaunchingInMSCMode")); }, Key("LaunchingInMSCMode") },
		{ "list reference", [] { ShowPlainAlert(VString(":400,21")); }, ListText(400, 21) },
		{ "plain text", [] { ShowPlainAlert(VString("The disk is on fire.")); }, VString("The disk is on fire.") },
		// A question no one answers shows both its texts, resolved.
		{ "question", [] { AskYesNo(VString(":xliff:Migration_OpeningMoreRecentDataFile"), VString(":xliff:ContinueButtonTitle")); },
			Key("Migration_OpeningMoreRecentDataFile") + VString(" ") + Key("ContinueButtonTitle") + VString(" (answered no)") },
		// A reference to no text shows as it stands: something is there to report.
		{ "missing key", [] { ShowPlainAlert(VString(":xliff:NoSuchKeyAnywhere")); }, VString(":xliff:NoSuchKeyAnywhere") },
	};
	for (const Case& c : cases) {
		testing::internal::CaptureStderr();
		c.fShow();
		std::string printed = testing::internal::GetCapturedStderr();
		EXPECT_EQ(printed, "alert: " + c.fExpected.ToUTF8() + "\n") << c.fName;
	}
}

TEST_F(AlertsTest, SinksStillReceiveTheRecord)
{
	AlertRecord seen;
	AlertSink previous = SetAlertSink([&](const AlertRecord& inRecord) { seen = inRecord; });
	ShowAlertFromList(nullptr, 169, 1);
	SetAlertSink(previous);
	EXPECT_EQ(seen.fList, 169);
	EXPECT_EQ(seen.fItem, 1);
}

// Queued answers go first, in order, each printed with its question; then the answerer
// answers again.
TEST_F(AlertsTest, QueuedAnswersComeBeforeTheAnswerer)
{
	int asked = 0;
	QuestionAnswerer previous = SetQuestionAnswerer([&](const VString&, const VString&) {
		++asked;
		return true;
	});
	QueueQuestionAnswer(true);
	QueueQuestionAnswer(false);
	testing::internal::CaptureStderr();
	const bool first = AskYesNo(VString("Delete?"), VString("1 record"));
	const bool second = AskYesNo(VString("Delete?"), VString("1 record"));
	const std::string printed = testing::internal::GetCapturedStderr();
	const bool third = AskYesNo(VString("Delete?"), VString("1 record"));
	SetQuestionAnswerer(previous);
	EXPECT_TRUE(first);
	EXPECT_FALSE(second);
	EXPECT_EQ(printed, "alert: Delete? 1 record (answered yes)\nalert: Delete? 1 record (answered no)\n");
	EXPECT_TRUE(third);
	EXPECT_EQ(asked, 1);
}

// Alert dialogs that note what they were asked and answer as told.
class RecordingAlertDialogs : public IAlertDialogs {
public:
	void ShowAlertText(const VString& inText, const void* inWindow) override
	{
		fShown.push_back("alert " + inText.ToUTF8());
		fWindows.push_back(inWindow);
	}
	bool AskQuestion(const VString& inTitle, const VString& inText) override
	{
		fShown.push_back("question [" + inTitle.ToUTF8() + "] " + inText.ToUTF8());
		return fAnswer;
	}
	std::vector<std::string> fShown;
	std::vector<const void*> fWindows;
	bool fAnswer = true;
};

// Installed alert dialogs show every alert and question as its texts, resolved; nothing is
// printed. A sink, when one is installed, still receives them first.
TEST_F(AlertsTest, InstalledAlertDialogsShowAlertsAndAskQuestions)
{
	RecordingAlertDialogs dialogs;
	StServiceInstaller<IAlertDialogs> installed(AlertDialogsSlot(), &dialogs);
	AlertSink previous = SetAlertSink(AlertSink());
	testing::internal::CaptureStderr();
	const int window = 0; // any address: the dialogs are handed it as it was given
	ShowAlertFromList(&window, 169, 1);
	ShowPlainAlert(VString(":xliff:LaunchingInMSCMode"));
	ShowAlertFromListWithValue(&window, 0, 0, VString("42"));
	const bool yes = AskYesNo(VString(":xliff:Migration_OpeningMoreRecentDataFile"), VString("Open it?"));
	dialogs.fAnswer = false;
	const bool no = AskYesNo(VString(), VString("Delete 2 records?"));
	const std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_EQ(dialogs.fWindows, (std::vector<const void*>{ &window, nullptr, &window }));
	EXPECT_TRUE(yes);
	EXPECT_FALSE(no);
	EXPECT_EQ(printed, "");
	EXPECT_EQ(dialogs.fShown, (std::vector<std::string>{
								  "alert " + ListText(169, 1).ToUTF8(),
								  "alert " + Key("LaunchingInMSCMode").ToUTF8(),
								  "alert STR# 0,0 42",
								  "question [" + Key("Migration_OpeningMoreRecentDataFile").ToUTF8() + "] Open it?",
								  "question [] Delete 2 records?",
							  }));

	// A queued answer is given without asking; with a sink, neither alerts nor questions reach
	// the dialogs.
	dialogs.fShown.clear();
	QueueQuestionAnswer(true);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(AskYesNo(VString("Delete?"), VString("1 record")));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "alert: Delete? 1 record (answered yes)\n");
	std::vector<std::string> sunk;
	(void)SetAlertSink([&](const AlertRecord& inRecord) { sunk.push_back(inRecord.fText.ToUTF8()); });
	ShowPlainAlert(VString("Disk full"));
	EXPECT_FALSE(AskYesNo(VString("Delete?"), VString("1 record")));
	SetAlertSink(previous);
	EXPECT_EQ(sunk, (std::vector<std::string>{ "Disk full", "Delete? 1 record (answered no)" }));
	EXPECT_TRUE(dialogs.fShown.empty());
}

} // namespace
