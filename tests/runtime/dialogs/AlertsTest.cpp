#include "runtime/dialogs/Alerts.h"

#include "../RuntimeTestSupport.h"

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

} // namespace
