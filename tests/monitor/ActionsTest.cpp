/*
 * Drives the server monitor's actions and checks what each leaves behind, with a recording server
 * and delegate for the dispatch rules and with real databases, a web server and a backup scheduler
 * for the effects. An action comes in through ExecuteAction or as request bytes, is checked
 * against the code table and the running maintenance action, and then reaches the delegate, at the
 * next monitor step if another thread asked. Sampled figures follow at an update, so tests act,
 * refresh, update and then read. Many also replay the update stream into a second controller and
 * compare.
 */
#include "MonitorTestSupport.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupScheduler.h"
#include "monitor/data/VProgressIndicatorValue.h"
#include "monitor/data/VServiceInfoControllers.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/delegates/IQzMonitorDelegate.h"
#include "monitor/delegates/VQzMonitorLocalDelegate.h"
#include "monitor/model/MonitorActions.h"
#include "network/requestlog/VRequestLogger.h"
#include "network/users/VQzServerUser.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"

#include "monitor/data/VMachineValueControllers.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"
#include "web/server/VWebServer.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

using namespace ulmo;
using namespace monitor_test;

namespace {

// A server whose users' messages and disconnections are recorded.
class RecordingServer final : public IMonitorServer {
public:
	// A fixed figure for the database page to show; this server opens no socket.
	sLONG GetPort() const override { return 4242; }
	bool IsPublishing() const override { return fPublishing; }
	// Only the flag changes. The start/stop action has a single code, so it must read IsPublishing
	// to choose a direction, which is why two calls in a row switch off and on again.
	void StartPublishing() override { fPublishing = true; }
	void StopPublishing() override { fPublishing = false; }
	// Keeps only the bag's "message" text with the user's UUID, in sending order, and reports each
	// message as sent.
	bool SendUserMessage(const VUUID& inUser, const VValueBag& inMessage) override
	{
		VString text;
		inMessage.GetString("message", text);
		fMessages.push_back({ inUser, text.ToUTF8() });
		return true;
	}
	// Whoever is asked about counts as connected, so a message or a disconnection is not held back
	// for want of a session.
	bool IsUserConnected(const VUUID&) const override { return true; }
	void DisconnectUser(const VUUID& inUser) override { fDisconnected.push_back(inUser); }
	bool IsTaskAwaitingResume(sLONG) const override { return false; }
	// Nothing restarts: the request is counted, its arguments are kept and the server merely says
	// from now on that it is shutting down. The function that would make the data file is stored
	// without being called.
	void RequestRestart(const std::optional<VString>& inMessage, std::optional<sLONG> inTimeout, std::function<std::string()> inMakeDataFile) override
	{
		++fRestarts;
		fRestartMessage = inMessage;
		fRestartTimeout = inTimeout;
		fMakeDataFile = std::move(inMakeDataFile);
		fShuttingDown = true;
	}
	bool IsShuttingDown() const override { return fShuttingDown; }
	bool IsRequestLogging() const override { return fLogging; }
	void SetRequestLogging(bool inOn) override { fLogging = inOn; }
	// Answers 0 while logging is off, whatever fLogMilliseconds holds; the uptime test sets the
	// milliseconds first and relies on this.
	sLONG8 GetRequestLogMilliseconds() const override { return fLogging ? fLogMilliseconds : 0; }
	// Null until MakeRequestLogs is called, which gives the tests their server without a logger.
	// The pointer stays owned by fLogger, and another MakeRequestLogs call makes it stale.
	VRequestLogger* GetRequestLogger() const override { return fLogger.get(); }
	// A logger over a folder of its own, with the request log files 1 of those sizes, each
	// modified at its time.
	void MakeRequestLogs(const std::vector<std::pair<sLONG8, sLONG8>>& inSizesAndTimes)
	{
		namespace fs = std::filesystem;
		// Accepts a folder that already exists, so a test can call this twice; the second call
		// replaces the logger and rewrites the files it names.
		fs::create_directories(fLogs.Path("Logs"));
		fLogger = std::make_unique<VRequestLogger>(fLogs.Path("Logs"));
		for (size_t i = 0; i < inSizesAndTimes.size(); ++i) {
			// The first pair is for the process-info file 1, and pair i after it for the request
			// file i. Three pairs thus give ProcessInfo_1, then 1, then 2.
			const std::string path = fLogs.Path("Logs") + "/" + GetRequestLogFileName(i == 0 ? 1 : 0, sLONG(i == 0 ? 1 : i));
			// The temporary stream is closed at the end of this statement. The time must be set
			// after that, as writing the content would change it again.
			std::ofstream(path) << std::string(size_t(inSizesAndTimes[i].first), 'x');
			const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(inSizesAndTimes[i].second));
			fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
		}
	}

	// Starts published and not logging, so the first switch of publication turns it off while the
	// first switch of the request log turns it on.
	bool fPublishing = true;
	bool fLogging = false;
	sLONG8 fLogMilliseconds = 0;
	int fRestarts = 0;
	std::optional<VString> fRestartMessage;
	std::optional<sLONG> fRestartTimeout;
	std::function<std::string()> fMakeDataFile;
	bool fShuttingDown = false;
	std::vector<std::pair<VUUID, std::string>> fMessages;
	std::vector<VUUID> fDisconnected;
	// Declared before fLogger, so the logger is destroyed first and never outlives the folder it
	// was made over.
	qztest::TempFolder fLogs{ "qz-monitor-requestlogs" };
	std::unique_ptr<VRequestLogger> fLogger;
};

class MonitorActions : public ServerMonitor {
protected:
	void SetUp() override
	{
		// Set before the base SetUp, so the monitor it prepares works with this recording server
		// and these users.
		fServer = &fRecordingServer;
		fServerUsers = &fUsers;
		ServerMonitor::SetUp();
	}
	void UseRecordingDelegate()
	{
		// Takes the local delegate's place: from here on actions are listed in fCalls instead of
		// being carried out. The fixture keeps its own reference to read the calls afterwards and
		// to set fRunning.
		fDelegate = VRefPtr<RecordingDelegate>(new RecordingDelegate, false);
		fMonitor->SetDelegate(fDelegate.Get());
	}
	// Names the recorded calls in the order they arrived. UseRecordingDelegate must have been
	// called, since fDelegate is null before it.
	std::vector<std::string> Operations() const
	{
		std::vector<std::string> names;
		for (const auto& call : fDelegate->fCalls)
			names.push_back(call.fOperation);
		return names;
	}
	// Request 85 for an action, with its bag when given.
	Bytes AskAction(sLONG inAction, sLONG inArgument, const VValueBag* inBag, const VMonitorRequester& inRequester)
	{
		// The order is fixed: action, argument, a long telling whether a bag follows, then the
		// bag. Without a bag the long is 0 and nothing comes after it.
		return Ask(false, [&](VStream& ioStream) {
			ioStream.PutLong(inAction);
			ioStream.PutLong(inArgument);
			ioStream.PutLong(inBag ? 1 : 0);
			if (inBag)
				ioStream.PutValue(*inBag);
		}, inRequester);
	}

	VQzServerUserManager fUsers;
	RecordingServer fRecordingServer;
	VRefPtr<RecordingDelegate> fDelegate;
};

} // namespace

TEST_F(MonitorActions, AStartedLocalMonitorActsThroughTheLocalDelegate)
{
	ASSERT_NE(fMonitor->GetDelegate(), nullptr);
	EXPECT_TRUE(fMonitor->GetDelegate()->IsLocal());
	// Begins at -1 so that the 0 below proves the call fills its argument even when it answers
	// false.
	sLONG running = -1;
	EXPECT_FALSE(fMonitor->GetDelegate()->GetRunningAction(&running));
	EXPECT_EQ(running, 0);
	// Publication switched off and on again through the server.
	EXPECT_EQ(fMonitor->ExecuteAction(kActionPublishStartStop, 0, nullptr, nullptr), 0);
	EXPECT_FALSE(fRecordingServer.fPublishing);
	EXPECT_EQ(fMonitor->ExecuteAction(kActionPublishStartStop, 0, nullptr, nullptr), 0);
	EXPECT_TRUE(fRecordingServer.fPublishing);
	EXPECT_EQ(fMonitor->ExecuteAction(kActionRequestLogStartStop, 0, nullptr, nullptr), 0);
	EXPECT_TRUE(fRecordingServer.fLogging);
	// A restart is asked once and leaves the delegate idle.
	EXPECT_EQ(fMonitor->ExecuteAction(kActionRestartServer, 0, nullptr, nullptr), 0);
	EXPECT_EQ(fRecordingServer.fRestarts, 1);
	// The argument is optional: null asks only whether something is running.
	EXPECT_FALSE(fMonitor->GetDelegate()->GetRunningAction(nullptr));
}

TEST_F(MonitorActions, ARunningMaintenanceActionRefusesTheOthers)
{
	UseRecordingDelegate();
	// The refusal names what is running, not what was asked, and both kinds of verification share
	// one code.
	const struct {
		sLONG fRunning;
		sLONG8 fRefusal;
	} kCases[] = {
		{ kActionVerifyRecords, kMonitorErrVerifyRunning },
		{ kActionVerifyApplication, kMonitorErrVerifyRunning },
		{ kActionCompactRecords, kMonitorErrCompactRunning },
		{ kActionBackupRecords, kMonitorErrBackupRunning },
		{ kActionRestartServer, kMonitorErrRestartRunning },
	};
	for (const auto& test : kCases) {
		fDelegate->fRunning = test.fRunning;
		// Goes through the maintenance codes from the first to the last, the running one included:
		// an action is refused even while it is itself the one running.
		for (sLONG asked = kActionVerifyRecords; asked <= kActionRestartServer; ++asked) {
			// CheckActionAllowed and ExecuteAction must agree. The first only tells the refusal,
			// the second returns it as its result.
			sLONG8 checked = -1;
			EXPECT_FALSE(fMonitor->CheckActionAllowed(asked, &checked)) << test.fRunning << " " << asked;
			EXPECT_EQ(checked, test.fRefusal);
			EXPECT_EQ(fMonitor->ExecuteAction(asked, 0, nullptr, nullptr), test.fRefusal) << test.fRunning << " " << asked;
		}
		// Other actions are never refused for it.
		EXPECT_EQ(fMonitor->ExecuteAction(kActionUsersMessage, 0, nullptr, nullptr), 0);
	}
	// Five running actions, one message under each, and nothing else: none of the refused calls
	// got as far as the delegate.
	EXPECT_EQ(Operations(), std::vector<std::string>(std::size(kCases), "message"));
	// The code holds a 32-bit tag in its upper half and the number 3 in its lower half. The tag is
	// widened before the shift, which would otherwise move it out of a 32-bit value.
	EXPECT_EQ(uLONG8(kMonitorErrCompactRunning), (uLONG8(0x4D4F4E49) << 32) | 3u);

	// Zero stands for no running action. The same verification now goes through, so a refusal
	// leaves nothing behind.
	fDelegate->fRunning = 0;
	EXPECT_EQ(fMonitor->ExecuteAction(kActionVerifyRecords, 0, nullptr, nullptr), 0);
	EXPECT_EQ(Operations().back(), "verify");
}

TEST_F(MonitorActions, CodesOutsideTheTableAreInvalidAndTheUnusedOnesDoNothing)
{
	UseRecordingDelegate();
	// 36 and 0 are outside the table and are refused. 29 is inside it with nothing to do, so it
	// answers 0 and the delegate hears nothing of it.
	EXPECT_EQ(fMonitor->ExecuteAction(36, 0, nullptr, nullptr), kMonitorErrInvalidRequest);
	EXPECT_EQ(fMonitor->ExecuteAction(0, 0, nullptr, nullptr), kMonitorErrInvalidRequest);
	EXPECT_EQ(fMonitor->ExecuteAction(29, 0, nullptr, nullptr), 0);
	// From another task too: an unknown code is not posted and answered as done.
	sLONG8 posted = 0;
	// A posted action answers 0 before it has run, so the code has to be checked in the calling
	// thread; later there would be nobody to tell.
	std::thread other([&] { posted = fMonitor->ExecuteAction(36, 0, nullptr, nullptr); });
	other.join();
	EXPECT_EQ(posted, kMonitorErrInvalidRequest);
	// Runs whatever was posted, so the empty call list below also shows that the unknown code was
	// not queued.
	RunMonitorStep();
	// The lower half is 3 here as well, as in kMonitorErrCompactRunning; only the upper half tells
	// the two apart, so codes must be compared whole.
	EXPECT_EQ(uLONG8(kMonitorErrInvalidRequest), (uLONG8(MakeOsType("ulmo")) << 32) | 3u);
	EXPECT_TRUE(fDelegate->fCalls.empty());
}

TEST_F(MonitorActions, AnActionFromAnotherTaskRunsOnceInTheMonitorTaskWithItsOptions)
{
	UseRecordingDelegate();
	sLONG8 result = -1;
	std::thread other([&] {
		// This bag is changed after the call and gone when the thread ends, both before the
		// monitor step, so the post has to carry a copy of it.
		VValueBag options;
		options.SetString("IDs", VString("4 5"));
		result = fMonitor->ExecuteAction(kActionProcessKill, 0, &options, nullptr);
		options.SetString("IDs", VString("changed after the post"));
	});
	other.join();
	// From another thread 0 means that the action was taken for later, not that it was done.
	EXPECT_EQ(result, 0);
	EXPECT_TRUE(fDelegate->fCalls.empty()); // not yet: the monitor task runs it
	RunMonitorStep();
	// A second step finds nothing left to run; were the action still queued, "kill" would be
	// listed twice.
	RunMonitorStep();
	ASSERT_EQ(Operations(), std::vector<std::string>{ "kill" });
	VString ids;
	ASSERT_TRUE(fDelegate->fCalls[0].fBag);
	fDelegate->fCalls[0].fBag->GetString("IDs", ids);
	EXPECT_EQ(ids.ToUTF8(), "4 5");
}

TEST_F(MonitorActions, ProgressActionsNameTheAskersDisplay)
{
	UseRecordingDelegate();
	// The argument of a backup is the number of the display that shows its progress. The
	// verification with 88 comes second, so the indicator would no longer say 77 if a verification
	// took its argument for one too.
	EXPECT_EQ(fMonitor->ExecuteAction(kActionBackupRecords, 77, nullptr, nullptr), 0);
	EXPECT_EQ(fMonitor->ExecuteAction(kActionVerifyRecords, 88, nullptr, nullptr), 0);
	ASSERT_EQ(fDelegate->fCalls.size(), 2u);
	EXPECT_EQ(fDelegate->fCalls[0].fIndicator, 77);
	VRefPtr<VValueController_ProgressIndicator> progress(Data().GetProgressIndicator(), false);
	ASSERT_TRUE(progress);
	EXPECT_EQ(progress->GetIndicatorID(), 77); // a verification takes no display
}

TEST_F(MonitorActions, TheLogAnswersDescribeWhatExists)
{
	VValueBag answer;
	// No database files: no verification log to describe.
	EXPECT_EQ(fMonitor->ExecuteAction(kActionDescribeVerifyLog, 0, nullptr, &answer), kMonitorErrFileNotFound);
	EXPECT_EQ(fMonitor->ExecuteAction(kActionDescribeCompactLog, 0, nullptr, &answer), kMonitorErrFileNotFound);
	EXPECT_EQ(fMonitor->ExecuteAction(kActionListRequestLogs, 0, nullptr, nullptr), kMonitorErrInvalidRequest);

	// A database without a request logger: nothing to list.
	EXPECT_EQ(fMonitor->ExecuteAction(kActionListRequestLogs, 0, nullptr, &answer), kMonitorErrInvalidRequest);

	// The process-info file, then the request files 1 and 2.
	fRecordingServer.MakeRequestLogs({ { 100, 1700000000001LL }, { 200, 1700000000002LL }, { 300, 1700000000003LL } });
	// The bag that stayed unused through the failures above is now filled: a count, then a name, a
	// size and a time for each file, with attribute names numbered from 1.
	EXPECT_EQ(fMonitor->ExecuteAction(kActionListRequestLogs, 0, nullptr, &answer), 0);
	EXPECT_EQ(answer.GetLongOrDefault("fileCount", -1), 3);
	const char* kNames[] = { "QzRequestsLog_ProcessInfo_1.txt", "QzRequestsLog_1.txt", "QzRequestsLog_2.txt" };
	for (int i = 1; i <= 3; ++i) {
		const std::string n = std::to_string(i);
		VString name;
		EXPECT_TRUE(answer.GetString(("fileName" + n).c_str(), name));
		EXPECT_EQ(name.ToUTF8(), kNames[i - 1]);
		// The sizes and times were chosen to follow the number: file 2 has 200 bytes and the time
		// 1700000000002. A file out of order, or a time cut to whole seconds, would show.
		EXPECT_EQ(answer.GetLong8OrDefault(("dataForkSize" + n).c_str(), -1), 100 * i);
		VTime when;
		EXPECT_TRUE(answer.GetTime(("modTime" + n).c_str(), when));
		EXPECT_EQ(when.GetMillisecondsSince1970(), 1700000000000LL + i);
	}
}

TEST_F(MonitorActions, RequestActionsAreTheRemoteAdministratorsAndOnlyAdministratorsAreServed)
{
	UseRecordingDelegate();
	VValueBag selection;
	selection.SetString("IDs", VString("12"));
	// The client claims a local action here and another user's identity on the next line. Both
	// marks must be replaced on the server's side before the delegate sees the options.
	selection.SetBool("IsRemoteAction", false);
	selection.SetVUUID("RemoteUserUUID", fOther); // who sent it is the server's to say
	Bytes reply = AskAction(kActionProcessPause, 3, &selection, fAdminAsks);
	// Status 0 and an empty answer.
	EXPECT_EQ(reply, WriteBytes([](VStream& ioStream) { ioStream.PutLong8(0); ioStream.PutByte(0); }));
	ASSERT_EQ(Operations(), std::vector<std::string>{ "pause" });
	const VValueBag& options = *fDelegate->fCalls[0].fBag;
	// The false that was sent has become true, and the UUID below is the requester's own.
	EXPECT_TRUE(options.GetBoolOrDefault("IsRemoteAction", false));
	VUUID sender(false);
	EXPECT_TRUE(options.GetVUUID("RemoteUserUUID", sender));
	EXPECT_EQ(sender, fAdmin);

	// Without a bag the options hold the two marks alone.
	(void)AskAction(kActionUsersDisconnect, 0, nullptr, fAdminAsks);
	ASSERT_EQ(fDelegate->fCalls.size(), 2u);
	EXPECT_TRUE(fDelegate->fCalls[1].fBag->GetBoolOrDefault("IsRemoteAction", false));

	// Refused: the status alone, nothing done.
	VMonitorRequester stranger{ &fOther, false };
	EXPECT_EQ(StatusOf(AskAction(kActionProcessKill, 0, &selection, stranger)), kMonitorStatusRefused);
	EXPECT_EQ(fDelegate->fCalls.size(), 2u);

	// A refusal of the action entry is the status.
	fDelegate->fRunning = kActionCompactRecords;
	EXPECT_EQ(StatusOf(AskAction(kActionVerifyRecords, 0, nullptr, fAdminAsks)), kMonitorErrCompactRunning);
	Bytes running = AskService(kMonitorServiceGetRunningAction, {}, fAdminAsks);
	// After the status comes the byte 1 and then the code of the running action.
	EXPECT_EQ(running, WriteBytes([](VStream& ioStream) { ioStream.PutLong8(0); ioStream.PutByte(1); ioStream.PutLong(kActionCompactRecords); }));

	// An answer travels as a bag after the byte 1.
	fRecordingServer.MakeRequestLogs({ { 42, 1700000000000LL }, { 7, 1700000000000LL } });
	Bytes list = AskAction(kActionListRequestLogs, 0, nullptr, fAdminAsks);
	VValueBag read;
	// Begins at -1, so a reply that could not be read cannot pass for one with status 0.
	sLONG8 status = -1;
	// Reads in the order of writing: eight bytes of status, the byte 1, then the bag. An action
	// without an answer has the byte 0 there and ends, as the pause above did.
	EXPECT_EQ(ReadBytes(list, [&](VStream& ioStream) {
		status = ioStream.GetLong8();
		EXPECT_EQ(ioStream.GetByte(), 1);
		return ioStream.GetValue(read);
	}), VE_OK);
	EXPECT_EQ(status, 0);
	EXPECT_EQ(read.GetLongOrDefault("fileCount", -1), 2);
	EXPECT_EQ(read.GetLong8OrDefault("dataForkSize1", -1), 42);
}

TEST_F(MonitorActions, SelectionsReachTheChosenUsersOnly)
{
	VRefPtr<VQzServerUser> ann = fUsers.AddServerUser(VUUID(true), "peer-a", "127.0.0.1", "ann-laptop", 0);
	ann->OpenSession("ann", 1, "task");
	VRefPtr<VQzServerUser> bob = fUsers.AddServerUser(VUUID(true), "peer-b", "127.0.0.2", "bob-desk", 0);
	bob->OpenSession("bob", 2, "task");
	fMonitor->AddClient(VUUID(false));
	// Selections use the numbers of the displayed user objects, not the users' UUIDs, so the list
	// must be watched and updated once before there is any number to select.
	fMonitor->StartWatching(VUUID(false), VQzMonitor::kWatchUsers);
	fMonitor->Update();
	std::vector<VObjectController*> objects = Data().GetUsersArray()->GetObjects();
	ASSERT_EQ(objects.size(), 2u);
	// Second in the list, as bob was added after ann. The string has to outlive the cases below,
	// which keep pointers into it.
	const std::string bobID = std::to_string(objects[1]->GetID());

	// An empty selection reaches nobody rather than everybody; unknown numbers and words that are
	// no number are passed over; an empty message is not sent. None of these is an error: the
	// action still answers 0.
	const struct {
		const char* fIDs;
		const char* fMessage;
		size_t fSent;
	} kCases[] = {
		{ "", "hello", 0 },
		{ "999 -4 x", "hello", 0 },
		{ bobID.c_str(), "", 0 },
		{ bobID.c_str(), "hello bob", 1 },
	};
	for (const auto& test : kCases) {
		// Cleared for each case, so the count belongs to that case alone.
		fRecordingServer.fMessages.clear();
		VValueBag options;
		options.SetString("IDs", VString(test.fIDs));
		options.SetString("message", VString(test.fMessage));
		EXPECT_EQ(fMonitor->ExecuteAction(kActionUsersMessage, 0, &options, nullptr), 0);
		ASSERT_EQ(fRecordingServer.fMessages.size(), test.fSent) << test.fIDs << "/" << test.fMessage;
		if (test.fSent) {
			EXPECT_EQ(fRecordingServer.fMessages[0].first, bob->GetUUID());
			EXPECT_EQ(fRecordingServer.fMessages[0].second, test.fMessage);
		}
	}
	VValueBag both;
	both.SetString("IDs", VString((std::to_string(objects[0]->GetID()) + " " + bobID).c_str()));
	EXPECT_EQ(fMonitor->ExecuteAction(kActionUsersDisconnect, 0, &both, nullptr), 0);
	// The users are disconnected in the order of the selection, ann first.
	EXPECT_EQ(fRecordingServer.fDisconnected, (std::vector<VUUID>{ ann->GetUUID(), bob->GetUUID() }));
}

TEST(ProgressIndicator, FiguresBecomeStartProgressAndEnd)
{
	VRefPtr<VValueController_ProgressIndicator> progress(new VValueController_ProgressIndicator, false);
	// Its address also serves as the key of the three connections. The handlers write into it by
	// reference, so they are disconnected under the same key before it goes away.
	std::vector<std::string> heard;
	progress->GetStartedSignal().Connect(&heard, nullptr, [&](sLONG inID, const VString& inTitle) { heard.push_back("start " + std::to_string(inID) + " " + inTitle.ToUTF8()); });
	progress->GetProgressSignal().Connect(&heard, nullptr, [&](sLONG inID, Real inFigure, const VString&) { heard.push_back("progress " + std::to_string(inID) + " " + std::to_string(int(inFigure))); });
	progress->GetEndedSignal().Connect(&heard, nullptr, [&](sLONG inID) { heard.push_back("end " + std::to_string(inID)); });
	progress->SetIndicatorID(5);
	progress->SetTitle(VString("Verifying"));
	// -1 starts, -2 ends and figures from 0 up are progress. What is heard depends on the figure
	// before: the first -2 finds the indicator idle and is silent, the later ones find it running.
	// A repeated 10 is told again.
	const struct {
		Real fFigure;
		const char* fHeard; // nullptr: nothing
	} kSteps[] = {
		{ -2, nullptr },
		{ -3, nullptr }, // stored: the indicator now counts as running
		{ 10, "progress 5 10" },
		{ 10, "progress 5 10" },
		{ -2, "end 5" },
		{ -1, "start 5 Verifying" },
		{ 50, "progress 5 50" },
		{ -2, "end 5" },
	};
	for (const auto& step : kSteps) {
		heard.clear();
		progress->SetProgress(step.fFigure);
		// Compares the whole list, so a step that fired two signals, such as a start with a
		// progress, would fail as well.
		EXPECT_EQ(heard, step.fHeard ? std::vector<std::string>{ step.fHeard } : std::vector<std::string>()) << step.fFigure;
	}

	// A mirrored indicator fires with the number and title it reads.
	progress->SetIndicatorID(9);
	progress->SetTitle(VString("Compacting"));
	progress->SetProgress(-1);
	// A second indicator that never had SetProgress called: what it fires and shows comes only
	// from the bytes it reads.
	VRefPtr<VValueController_ProgressIndicator> mirror(new VValueController_ProgressIndicator, false);
	std::vector<std::string> mirrored;
	mirror->GetStartedSignal().Connect(&mirrored, nullptr, [&](sLONG inID, const VString& inTitle) { mirrored.push_back(std::to_string(inID) + " " + inTitle.ToUTF8()); });
	Bytes data = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(progress->WriteData(&ioStream), VE_OK); }, true);
	EXPECT_EQ(ReadBytes(data, [&](VStream& ioStream) { return mirror->ReadData(&ioStream); }, true), VE_OK);
	EXPECT_EQ(mirrored, std::vector<std::string>{ "9 Compacting" });
	EXPECT_EQ(mirror->GetReal(), -1.0);
	// A cut record changes nothing.
	data.pop_back();
	EXPECT_NE(ReadBytes(data, [&](VStream& ioStream) { return mirror->ReadData(&ioStream); }, true), VE_OK);
	EXPECT_EQ(mirrored.size(), 1u);
	progress->GetStartedSignal().Disconnect(&heard);
	progress->GetProgressSignal().Disconnect(&heard);
	progress->GetEndedSignal().Disconnect(&heard);
	mirror->GetStartedSignal().Disconnect(&mirrored);
}

TEST_F(MonitorActions, TheServicePagesFollowWhatTheActionsSwitch)
{
	fMonitor->AddClient(VUUID(false));
	// Reads from the monitor's own data, and gives -1 when no value of the kind exists.
	auto figure = [this](sLONG inKind) {
		VRefPtr<VValueController> value(Data().FindValueByKind(inKind), false);
		return value ? value->GetLong() : -1;
	};
	// Writes the update and reads it into a new controller at each call, so the figure comes from
	// the stream alone and not from an earlier reading.
	auto mirrored = [this](sLONG inKind) {
		Bytes packet = WriteBytes([this](VStream& ioStream) { EXPECT_EQ(Data().WriteUpdate(&ioStream, 0, 0), VE_OK); });
		VRefPtr<VQzServerDataController> remote(new VQzServerDataController, false);
		EXPECT_TRUE(remote->Init(true));
		EXPECT_EQ(ReadBytes(packet, [&](VStream& ioStream) { return remote->ReadUpdate(&ioStream); }), VE_OK);
		VRefPtr<VValueController> value(remote->FindValueByKind(inKind), false);
		return value ? value->GetLong() : -1;
	};
	fMonitor->Update();
	EXPECT_EQ(figure(VValueController_DatabaseInfoProxy::kKindPort), 4242);
	EXPECT_EQ(figure(VValueController_DatabaseInfoProxy::kKindPublishing), 1);
	EXPECT_EQ(figure(VValueController_MaintenanceInfoProxy::kKindRequestLog), 0);
	EXPECT_EQ(figure(VValueController_MaintenanceInfoProxy::kKindRequestLogStatus), -1) << "no request logger yet";
	// A single pair makes only the process-info file. The status needs a request file beside it to
	// become 1, which the two pairs further down provide.
	fRecordingServer.MakeRequestLogs({ { 1, 0 } });
	fMonitor->RequestRefresh(false);
	fMonitor->Update();
	EXPECT_EQ(figure(VValueController_MaintenanceInfoProxy::kKindRequestLogStatus), 0) << "the process-info file alone";
	fRecordingServer.MakeRequestLogs({ { 1, 0 }, { 1, 0 } });
	fMonitor->RequestRefresh(false);
	fMonitor->Update();
	EXPECT_EQ(figure(VValueController_MaintenanceInfoProxy::kKindRequestLogStatus), 1) << "both files of the log 1";

	// Each action appears twice, so publication goes off and on and the request log on and off,
	// and both end as they began.
	const struct {
		sLONG fAction;
		sLONG fKind;
		sLONG fAfter;
	} kSwitches[] = {
		{ kActionPublishStartStop, VValueController_DatabaseInfoProxy::kKindPublishing, 0 },
		{ kActionPublishStartStop, VValueController_DatabaseInfoProxy::kKindPublishing, 1 },
		{ kActionRequestLogStartStop, VValueController_MaintenanceInfoProxy::kKindRequestLog, 1 },
		{ kActionRequestLogStartStop, VValueController_MaintenanceInfoProxy::kKindRequestLog, 0 },
	};
	for (const auto& test : kSwitches) {
		EXPECT_EQ(fMonitor->ExecuteAction(test.fAction, 0, nullptr, nullptr), 0);
		// Taken after the action and before the update, so the rise checked below belongs to the
		// new sample.
		const sLONG8 before = Data().GetVersion();
		// The next sample is the value's period away: a refresh asks for it now.
		fMonitor->RequestRefresh(false);
		fMonitor->Update();
		EXPECT_EQ(figure(test.fKind), test.fAfter) << test.fAction;
		EXPECT_GT(Data().GetVersion(), before);
		EXPECT_EQ(mirrored(test.fKind), test.fAfter) << test.fAction;
	}
	// Logging is off again by now, yet the status stays 1: it tells of the files that exist, not
	// of the switch.
	EXPECT_EQ(figure(VValueController_MaintenanceInfoProxy::kKindRequestLogStatus), 1);
	EXPECT_EQ(mirrored(VValueController_MaintenanceInfoProxy::kKindRequestLogStatus), 1);
}

TEST(MonitorCompaction, TheCopyGoesIntoADatedFolderBesideTheDataFileWithEveryRecord)
{
	qztest::TempFolder folder;
	// The structure file and the data file are kept in different folders, so the checks can tell
	// which of them the copy and the log are placed beside.
	const std::string structure = folder.Path("Orders.QzB");
	const std::string data = folder.Path("Data/Orders.QzD");
	std::filesystem::create_directories(folder.Path("Data"));
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* made = nullptr;
		ASSERT_EQ(manager->CreateDatabase(structure, data, &made), VE_OK);
		VRefPtr<CDBQzDatabase> database(made, false);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> table(database->CreateTable(nullptr, VString("People"), 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		DBQzFieldDefinition age;
		VRefPtr<CDBQzField> field(table->CreateField(nullptr, VString("Age"), age, 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		// The engine lets go of the file before the sqlite3 program writes to it and before the
		// compaction reads it.
		database->Close();
	}
	// Makes 5000 records, 0 to 4999, each holding ten times its number, and deletes the even ones.
	// The 2500 odd ones remain, and the deleted ones leave room for the compaction to recover.
	auto inserted = qztest::RunCommand("sqlite3 " + qztest::Quote(data) + " 'with recursive n(i) as (select 0 union all select i + 1 from n where i < 4999) insert into t1(rec, f1) select i, i * 10 from n; delete from t1 where rec % 2 = 0'");
	ASSERT_EQ(inserted.fStatus, 0) << inserted.fOutput;

	const std::string copy = CompactIntoDatedFolder(structure, data);
	ASSERT_FALSE(copy.empty());
	const std::filesystem::path copyPath(copy);
	EXPECT_EQ(copyPath.filename(), "_Orders.QzD");
	// One step up is the dated folder, two steps up the folder of the data file.
	EXPECT_EQ(copyPath.parent_path().parent_path(), std::filesystem::path(data).parent_path()) << "beside the data file";
	// Some name, a space, then the date and the time with hyphens throughout, as in 2026-12-31
	// 23-59-30.
	EXPECT_TRUE(std::regex_match(copyPath.parent_path().filename().string(), std::regex(".+ \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}"))) << copy;
	auto count = [](const std::string& inFile) { return qztest::RunCommand("sqlite3 " + qztest::Quote(inFile) + " 'pragma integrity_check; select count(*), sum(f1) from t1'").fOutput; };
	// The odd numbers below 5000 add up to 2500 * 2500 = 6250000, and ten times that is 62500000.
	// A lost or doubled record would change the count or the sum.
	EXPECT_EQ(count(copy), "ok\n2500|62500000\n");
	EXPECT_EQ(count(data), count(copy)) << "the data file stays as it was";
	// The log goes to a Logs folder beside the structure file, not into Data. Comparing rfind from
	// position 0 with 0 tests that the name begins with the prefix.
	bool logged = false;
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path("Logs")))
		logged |= entry.path().filename().string().rfind("Orders_Compact_Log_", 0) == 0;
	EXPECT_TRUE(logged) << "a dated compaction log";

	// The maintenance page's last compaction: the file compacted and the copy served after.
	for (const std::string& path : { data, copy }) {
		sLONG status = -1;
		VTime when;
		EXPECT_TRUE(GetLastCompaction(path, status, when)) << path;
		EXPECT_EQ(status, 0);
		EXPECT_FALSE(when.IsNull());
	}

	// No data file: nothing is made, and the server keeps the file it had.
	const std::string missing = folder.Path("Data/Missing.QzD");
	// An empty path is the only sign of failure here; the reason is found through
	// GetLastCompaction.
	EXPECT_EQ(CompactIntoDatedFolder(structure, missing), "");
	sLONG status = 0;
	VTime when;
	EXPECT_TRUE(GetLastCompaction(missing, status, when));
	EXPECT_NE(status, 0) << "a failed compaction tells its error";
	// Only one compaction is remembered. The failed one has taken the place of the good one, so
	// asking for the copy now gives false, the status -1 and a null time.
	EXPECT_FALSE(GetLastCompaction(copy, status, when)) << "the last compaction is the failed one";
	EXPECT_EQ(status, -1);
	EXPECT_TRUE(when.IsNull());
}

// A verification the database tells of becomes its last one, kept in its data file, and the
// maintenance page reads it again (its values are read only when told).
TEST(MonitorMaintenance, TheLastVerificationIsKeptInTheDataFile)
{
	qztest::TempFolder folder;
	const std::string structure = folder.Path("Orders.QzB");
	const std::string data = folder.Path("Orders.QzD");
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	VTime when;
	// A fixed moment in UTC, compared by its stamp, so neither the clock nor the time zone of the
	// machine enters into the result.
	when.FromUTCTime(2026, 12, 31, 23, 59, 30);
	{
		CDBQzDatabase* made = nullptr;
		ASSERT_EQ(manager->CreateDatabase(structure, data, &made), VE_OK);
		VRefPtr<CDBQzDatabase> engine(made, false);
		VQzDatabase database(engine.Get());
		// Begins at 0 to show that a database without any verification answers -1, which cannot be
		// mistaken for a result.
		sLONG status = 0;
		VTime time;
		EXPECT_FALSE(database.GetLastVerification(status, time)) << "none yet";
		EXPECT_EQ(status, -1);
		std::vector<sLONG> heard;
		// Only its address is used, as the key under which the handler is connected and
		// disconnected.
		int owner = 0;
		database.GetMaintenanceSignal().Connect(&owner, nullptr, [&](VQzDatabase* inDatabase, sLONG inCode, const VTime& inTime) {
			EXPECT_EQ(inDatabase, &database);
			EXPECT_EQ(inTime.GetStamp(), when.GetStamp());
			heard.push_back(inCode);
		});
		database.NotifyMaintenance(1, when);
		// Already filled here: the handler runs inside NotifyMaintenance, in the same thread.
		EXPECT_EQ(heard, std::vector<sLONG>{ 1 });
		database.GetMaintenanceSignal().Disconnect(&owner);
		// Closed so that the file can be opened afresh. The objects of this block are gone by
		// then, and what is read below can come only from the data file.
		engine->Close();
	}
	CDBQzDatabase* opened = nullptr;
	ASSERT_EQ(manager->OpenDatabase(structure, data, &opened), VE_OK);
	VRefPtr<CDBQzDatabase> engine(opened, false);
	VQzDatabase database(engine.Get());
	sLONG status = 0;
	VTime time;
	EXPECT_TRUE(database.GetLastVerification(status, time));
	EXPECT_EQ(status, 1);
	EXPECT_EQ(time.GetStamp(), when.GetStamp());
	engine->Close();
}

TEST_F(MonitorActions, TheMaintenancePageReadsTheLastVerificationAgainWhenTheDatabaseTellsOfOne)
{
	using Maintenance = VValueController_MaintenanceInfoProxy;
	EXPECT_EQ(fDatabase.GetMaintenanceSignal().CountConnections(), 1u) << "a started local monitor hears its database";
	fMonitor->AddClient(fAdmin);
	// A missing value gives -2, because -1 is a real answer here: no verification yet.
	auto status = [this] {
		VRefPtr<VValueController> value(Data().FindValueByKind(Maintenance::kKindLastVerificationStatus), false);
		return value ? value->GetLong() : -2;
	};
	auto time = [this] {
		VRefPtr<VValueController> value(Data().FindValueByKind(Maintenance::kKindLastVerification), false);
		VTime shown;
		if (value)
			value->GetTime(shown);
		return shown;
	};
	// The time is handed in, in milliseconds, so the test can go from one second to the next
	// without waiting.
	Data().UpdateAt(1000);
	EXPECT_EQ(status(), -1);
	EXPECT_TRUE(time().IsNull());
	VRefPtr<VValueController> value(Data().FindValueByKind(Maintenance::kKindLastVerificationStatus), false);
	ASSERT_TRUE(value);
	EXPECT_EQ(value->GetSamplePeriod(), -1) << "read once, then when told";

	const VTime when = VTime::Now();
	fDatabase.NotifyMaintenance(0, when);
	// The notification has been given but not yet sampled: the version must rise with the update,
	// so that mirrors learn of the new figures.
	const sLONG8 before = Data().GetVersion();
	Data().UpdateAt(2000);
	EXPECT_EQ(status(), 0);
	EXPECT_EQ(time().GetStamp(), when.GetStamp());
	EXPECT_GT(Data().GetVersion(), before);

	// A mirror reads the figures from the update stream.
	Bytes packet = WriteBytes([this](VStream& ioStream) { EXPECT_EQ(Data().WriteUpdate(&ioStream, 0, 0), VE_OK); });
	VRefPtr<VQzServerDataController> remote(new VQzServerDataController, false);
	ASSERT_TRUE(remote->Init(true));
	ASSERT_EQ(ReadBytes(packet, [&](VStream& ioStream) { return remote->ReadUpdate(&ioStream); }), VE_OK);
	VRefPtr<VValueController> mirrored(remote->FindValueByKind(Maintenance::kKindLastVerification), false);
	ASSERT_TRUE(mirrored);
	VTime shown;
	mirrored->GetTime(shown);
	EXPECT_EQ(shown.GetStamp(), when.GetStamp());

	// The connection must end with the monitor, as the database lives on and would otherwise tell
	// a monitor that is gone.
	ReleaseMonitor();
	EXPECT_EQ(fDatabase.GetMaintenanceSignal().CountConnections(), 0u) << "the stop lets it go";
	StartMonitorForDatabase(&fDatabase); // for TearDown's release
}

TEST(Monitor, ADatabaseIsWatchedOnlyOnceCompletelyOpen)
{
	VRefPtr<VQzMonitor> monitor(new VQzMonitor, false);
	OpenedDatabase first;
	monitor->SetDatabase(&first);
	EXPECT_EQ(monitor->GetDatabase(), &first);
	EXPECT_EQ(first.GetMaintenanceSignal().CountConnections(), 0u) << "not started: no monitor task to hear it";
	VQzDatabase opening(nullptr);
	// In the states 1 and 2 the database is not taken, and no error is told: the monitor simply
	// keeps the one it had. State 0 is accepted below.
	for (sLONG state : { 1, 2 }) {
		opening.SetOpenState(state);
		monitor->SetDatabase(&opening);
		EXPECT_EQ(monitor->GetDatabase(), &first) << state;
	}
	opening.SetOpenState(0);
	monitor->SetDatabase(&opening);
	EXPECT_EQ(monitor->GetDatabase(), &opening);
	// Null is accepted and leaves no database watched. Both databases are destroyed before the
	// monitor, which was declared first, so it should hold neither by then.
	monitor->SetDatabase(nullptr);
	EXPECT_EQ(monitor->GetDatabase(), nullptr);
}

TEST(MonitorToolProgress, ADataToolsRunShowsItsTitleAndPercentageInTheProgressValueUntilItEnds)
{
	VRefPtr<VValueController_ProgressIndicator> value(new VValueController_ProgressIndicator, false);
	// Title and figure are read together, so each step also checks that the one not meant to
	// change has stayed.
	auto shown = [&] {
		VString title;
		value->GetString(title);
		return std::pair{ title.ToUTF8(), value->GetReal() };
	};
	ASSERT_EQ(value->GetReal(), VValueController_ProgressIndicator::kIdle);
	{
		VDataToolsMonitorProgress progress(value.Get(), VString("Verifying data"));
		EXPECT_EQ(shown(), (std::pair{ std::string("Verifying data"), -1.0 })) << "started, its end unknown";
		// Kind 1 carries a percentage: 40 is shown as 0.4, and 250 is held at 1.0. An empty text
		// keeps the title shown before. Kinds 2 and 3 change nothing, kind 4 ends the run, and a
		// kind 1 that comes after the end is ignored.
		const struct {
			sLONG fKind;
			const char* fText;
			sLONG fNumber;
			std::pair<std::string, Real> fShown;
		} kCalls[] = {
			{ 1, "Checking People", 40, { "Checking People", 0.4 } },
			{ 2, "Done.", 7, { "Checking People", 0.4 } }, // an object done changes nothing
			{ 3, "bad record", 0, { "Checking People", 0.4 } },
			{ 1, "", 250, { "Checking People", 1.0 } },
			{ 4, "Done.", 0, { "Checking People", VValueController_ProgressIndicator::kIdle } },
			{ 1, "late", 10, { "Checking People", VValueController_ProgressIndicator::kIdle } },
		};
		for (const auto& call : kCalls) {
			SCOPED_TRACE(call.fText);
			EXPECT_EQ(progress.Call(call.fKind, 0, VString(call.fText), call.fNumber, 0), 0) << "never stops the run";
			EXPECT_EQ(shown(), call.fShown);
		}
	}
	// A run that never told its end ends with its reporter.
	{
		// No call of kind 4 follows: the destructor at the end of this block is what puts the
		// value back to idle.
		VDataToolsMonitorProgress progress(value.Get(), VString("Verifying application"));
		EXPECT_EQ(progress.Call(1, 0, VString("Checking"), 30, 0), 0);
		EXPECT_EQ(value->GetReal(), 0.3);
	}
	EXPECT_EQ(value->GetReal(), VValueController_ProgressIndicator::kIdle);
}

// 10 hands the backup to the served database's scheduler: it is pending for the next check,
// the delegate runs action 10 (refusing the other maintenance actions) until the scheduler
// tells the backup ended, and the backup's start and end reach the progress value. Without a
// scheduler nothing is taken.
TEST_F(MonitorActions, ABackupGoesThroughTheSchedulerAndRunsUntilItEnds)
{
	ASSERT_NE(fMonitor->GetDelegate(), nullptr);
	// With no scheduler set the action still answers 0, so the caller must ask GetRunningAction to
	// learn whether a backup was taken.
	SetBackupScheduler(nullptr);
	EXPECT_EQ(fMonitor->ExecuteAction(kActionBackupRecords, 0, nullptr, nullptr), 0);
	EXPECT_FALSE(fMonitor->GetDelegate()->GetRunningAction(nullptr)) << "no scheduler: nothing runs";

	// Declared before the scheduler, which keeps working with its address and so must be destroyed
	// first.
	VBackupSettings settings;
	VBackupScheduler scheduler(&settings);
	SetBackupScheduler(&scheduler);
	// A status left from an earlier backup. Asking for a new one has to clear it, as checked
	// below, or the old result would be read as the new one's.
	SetBackupStatus(1401);
	EXPECT_EQ(fMonitor->ExecuteAction(kActionBackupRecords, 0, nullptr, nullptr), 0);
	EXPECT_TRUE(scheduler.IsBackupPending());
	EXPECT_TRUE(scheduler.IsBackupDue()) << "due at the next check";
	EXPECT_EQ(GetBackupStatus(), 0);
	sLONG running = 0;
	EXPECT_TRUE(fMonitor->GetDelegate()->GetRunningAction(&running));
	EXPECT_EQ(running, kActionBackupRecords);
	EXPECT_EQ(fMonitor->ExecuteAction(kActionVerifyRecords, 0, nullptr, nullptr), kMonitorErrBackupRunning);

	VRefPtr<VValueController_ProgressIndicator> progress(Data().GetProgressIndicator(), false);
	ASSERT_TRUE(progress);
	// No backup is made in this test: the start and the end are told by hand, in the order in
	// which a real one would tell them.
	scheduler.NotifyBackupStarted();
	EXPECT_TRUE(progress->IsRunning());
	VString title;
	EXPECT_EQ(progress->GetString(title).ToUTF8(), "Backing up");
	scheduler.NotifyBackupEnded();
	EXPECT_FALSE(progress->IsRunning());
	// The delegate becomes free only when the end is told; until then it refused the verification
	// above.
	EXPECT_FALSE(fMonitor->GetDelegate()->GetRunningAction(nullptr));
	// A backup the schedule starts alone leaves the delegate as it is.
	scheduler.NotifyBackupStarted();
	EXPECT_FALSE(progress->IsRunning());
	scheduler.NotifyBackupEnded();
	// The scheduler is a local object, so its address is withdrawn before it is destroyed.
	SetBackupScheduler(nullptr);
}

// The web page's figures over the real web server: stopped, they show nothing running; its
// started and stopped signals switch the running figures to one sample a second and back; hits,
// ports and the settings' log format follow, and a mirror reads the same.
TEST_F(MonitorActions, TheWebPageFollowsTheWebServerItsSignalsAndItsSettings)
{
	using Web = VValueController_WebServerProxy;
	VWebServer::Get().Init();
	// Port 0 lets the system choose a free one, so the test does not collide with another server;
	// the real number is asked for after the start.
	VWebServer::Get().SetListenOverride("127.0.0.1", 0);
	VWebSettings::Get().SetLogFormat(7);
	fMonitor->AddClient(VUUID(false));
	// Hands back a reference. Where a call passes on its raw pointer, the temporary lives until
	// the end of the whole expression and keeps the value alive for the read.
	auto value = [this](sLONG inKind) { return VRefPtr<VValueController>(Data().FindValueByKind(inKind), false); };
	auto text = [](VValueController* inValue) {
		VString result;
		return inValue->GetString(result).ToUTF8();
	};
	// The remote controller is released on return; the reference handed back keeps the value
	// itself alive for the caller.
	auto mirror = [this](sLONG inKind) {
		Bytes packet = WriteBytes([this](VStream& ioStream) { EXPECT_EQ(Data().WriteUpdate(&ioStream, 0, 0), VE_OK); });
		VRefPtr<VQzServerDataController> remote(new VQzServerDataController, false);
		EXPECT_TRUE(remote->Init(true));
		EXPECT_EQ(ReadBytes(packet, [&](VStream& ioStream) { return remote->ReadUpdate(&ioStream); }), VE_OK);
		return VRefPtr<VValueController>(remote->FindValueByKind(inKind), false);
	};
	// Each update a tick of its own, refreshing only what asked for it.
	fMonitor->SetUpdateInterval(0);
	// The order matters: the step first delivers the signals waiting for the monitor task, which
	// ask for new samples, and the update then takes them.
	auto update = [this] {
		RunMonitorStep();
		fMonitor->Update();
	};
	// The figures that move only while the server runs. Their sample period is -1 when it is
	// stopped, so they cost nothing then, and is switched by the started and stopped signals.
	const sLONG kRunningKinds[] = { Web::kKindUptime, Web::kKindTotalHits, Web::kKindProcesses, Web::kKindCacheMemory };
	update();
	EXPECT_EQ(value(Web::kKindState)->GetLong(), 0);
	EXPECT_EQ(text(value(Web::kKindProcesses).Get()), "-");
	EXPECT_EQ(text(value(Web::kKindCacheMemory).Get()), "-");
	EXPECT_EQ(value(Web::kKindUptime)->GetLong(), 0);
	VTime started;
	value(Web::kKindStartingDate)->GetTime(started);
	EXPECT_TRUE(started.IsNull());
	EXPECT_EQ(text(value(Web::kKindLogFormat).Get()), "-") << "a format outside 1 to 4";
	for (sLONG kind : kRunningKinds)
		EXPECT_EQ(value(kind)->GetSamplePeriod(), -1) << kind;

	ASSERT_EQ(fMonitor->ExecuteAction(kActionHTTPStartStop, 0, nullptr, nullptr), 0);
	ASSERT_TRUE(GetWebServerState());
	sLONG port = 0;
	sLONG securePort = 0;
	VWebServer::Get().GetListeningPorts(port, securePort);
	const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/qzblank";
	// Whatever the server answers is thrown away: only the number of hits matters, and the check
	// below allows for more than three.
	for (int i = 0; i < 3; ++i)
		(void)qztest::RunCommand("curl -s --max-time 10 -o /dev/null " + qztest::Quote(url));
	update();
	EXPECT_EQ(value(Web::kKindState)->GetLong(), 1) << "the started signal reached the monitor task";
	for (sLONG kind : kRunningKinds)
		EXPECT_EQ(value(kind)->GetSamplePeriod(), 1000) << kind;
	EXPECT_GE(value(Web::kKindTotalHits)->GetLong(), 3);
	EXPECT_EQ(value(Web::kKindPort)->GetLong(), port) << "the port listened on";
	// Two numbers with a slash between them take the place of the dash shown while the server was
	// stopped.
	EXPECT_TRUE(std::regex_match(text(value(Web::kKindProcesses).Get()), std::regex("\\d+/\\d+")));
	EXPECT_TRUE(std::regex_match(text(value(Web::kKindCacheMemory).Get()), std::regex("\\d+ pages \\(\\d+ %\\)")));
	value(Web::kKindStartingDate)->GetTime(started);
	EXPECT_FALSE(started.IsNull());
	for (sLONG kind : { Web::kKindState, Web::kKindTotalHits, Web::kKindPort }) {
		VRefPtr<VValueController> mirrored = mirror(kind);
		ASSERT_TRUE(mirrored) << kind;
		EXPECT_EQ(mirrored->GetLong(), value(kind)->GetLong()) << kind;
	}
	EXPECT_EQ(text(mirror(Web::kKindProcesses).Get()), text(value(Web::kKindProcesses).Get()));
	// Once the server has run for more than a second, its uptime is read once a minute.
	std::this_thread::sleep_for(std::chrono::milliseconds(1100));
	// The period was one second until now; this asks for the sample at once, and taking it is what
	// changes the period to a minute.
	value(Web::kKindUptime)->RequestRefresh(false);
	update();
	EXPECT_GE(value(Web::kKindUptime)->GetLong(), 1);
	EXPECT_EQ(value(Web::kKindUptime)->GetSamplePeriod(), 60000);

	// A change of the settings reaches the log figures through their signal.
	VWebSettings::Get().SetLogFormat(2);
	// No refresh is asked for here, so the new text can only come from the settings' signal.
	update();
	EXPECT_EQ(text(value(Web::kKindLogFormat).Get()), ".DLF");

	// Publishing the web services refreshes their value; unpublishing too.
	const bool published = AreWebServiceRequestsAllowed();
	for (bool expected : { !published, published }) {
		ASSERT_EQ(fMonitor->ExecuteAction(kActionSOAPStartStop, 0, nullptr, nullptr), 0);
		update();
		EXPECT_EQ(value(VValueController_WebServicesServerProxy::kKind)->GetLong(), expected ? 1 : 0);
		EXPECT_EQ(mirror(VValueController_WebServicesServerProxy::kKind)->GetLong(), expected ? 1 : 0);
	}

	ASSERT_EQ(fMonitor->ExecuteAction(kActionHTTPStartStop, 0, nullptr, nullptr), 0);
	EXPECT_FALSE(GetWebServerState());
	// The stopped signal has to pass through the monitor task too, before the figures fall back to
	// their resting values.
	update();
	EXPECT_EQ(value(Web::kKindState)->GetLong(), 0);
	EXPECT_EQ(value(Web::kKindUptime)->GetLong(), 0);
	EXPECT_EQ(text(value(Web::kKindProcesses).Get()), "-");
	for (sLONG kind : kRunningKinds)
		EXPECT_EQ(value(kind)->GetSamplePeriod(), -1) << kind;
	(void)VWebServer::Get().Stop(true);
	// The server and its settings are shared by the whole process, so the listening override and
	// the log format are undone for the tests that follow.
	VWebServer::Get().SetListenOverride({}, -1);
	VWebSettings::Get().ResetAll();
}

TEST_F(MonitorActions, TheRequestLogsUptimeCountsOnlyWhileItLogs)
{
	using Maintenance = VValueController_MaintenanceInfoProxy;
	fMonitor->AddClient(VUUID(false));
	auto figure = [this] {
		VRefPtr<VValueController> value(Data().FindValueByKind(Maintenance::kKindRequestLogUptime), false);
		return value ? value->GetLong() : -1;
	};
	// Not a whole number of seconds: 65400 / 1000 is cut to 65. The first update runs with logging
	// off and must show 0 although the time is already set.
	fRecordingServer.fLogMilliseconds = 65400;
	fMonitor->Update();
	EXPECT_EQ(figure(), 0) << "not logging";
	fRecordingServer.fLogging = true;
	fMonitor->RequestRefresh(false);
	fMonitor->Update();
	EXPECT_EQ(figure(), 65);
	Bytes packet = WriteBytes([this](VStream& ioStream) { EXPECT_EQ(Data().WriteUpdate(&ioStream, 0, 0), VE_OK); });
	VRefPtr<VQzServerDataController> remote(new VQzServerDataController, false);
	ASSERT_TRUE(remote->Init(true));
	ASSERT_EQ(ReadBytes(packet, [&](VStream& ioStream) { return remote->ReadUpdate(&ioStream); }), VE_OK);
	VRefPtr<VValueController> mirrored(remote->FindValueByKind(Maintenance::kKindRequestLogUptime), false);
	ASSERT_TRUE(mirrored);
	EXPECT_EQ(mirrored->GetLong(), 65);
	fRecordingServer.fLogging = false;
	fMonitor->RequestRefresh(false);
	fMonitor->Update();
	// The milliseconds are still 65400, so this 0 comes from the switch alone.
	EXPECT_EQ(figure(), 0);
}

// The database page's figures that need no opened application: the version text, and each
// kind's record read back as written; a list count past its record is refused.
TEST(DatabaseInfoValues, TheVersionTheRecordsAndACutAddressList)
{
	using Database = VValueController_DatabaseInfoProxy;
	const VString version = Database::MakeVersionText();
	// Eight hexadecimal digits, then " build " and a decimal number.
	EXPECT_TRUE(std::regex_match(version.ToUTF8(), std::regex("[0-9A-F]{8} build \\d+"))) << version.ToUTF8();
	unsigned major = 0, minor = 0, patch = 0;
	ASSERT_EQ(std::sscanf(QZ_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
	// The patch number stands above the lower 16 bits, the major number in the second byte and the
	// minor in the lowest. A version 2.3.4 would give 00040203, and 20304 for the build.
	EXPECT_EQ(version.ToUTF8().substr(0, 8), (std::ostringstream() << std::uppercase << std::hex << std::setw(8) << std::setfill('0') << ((patch << 16) | (major << 8) | minor)).str());
	// The build number begins at position 15, after 8 digits and the 7 characters of " build ".
	EXPECT_EQ(version.ToUTF8().substr(15), std::to_string(major * 10000 + minor * 100 + patch));
	for (sLONG kind : { 51, 52 })
		EXPECT_EQ(VRefPtr<Database>(new Database(kind), false)->GetValueType(), VValueController::kTypeUnknown) << kind;

	const struct {
		sLONG fKind;
		sLONG fType;
	} kKinds[] = {
		{ Database::kKindJournal, VValueController::kTypeString },
		{ Database::kKindStartingDate, VValueController::kTypeDateTime },
		{ Database::kKindUptime, VValueController::kTypeLong },
		{ Database::kKindAddresses, VValueController::kTypeString },
		{ Database::kKindVersion, VValueController::kTypeString },
		{ Database::kKindCompiled, VValueController::kTypeLong },
		{ Database::kKindCacheMemory, VValueController::kTypeRealList },
	};
	for (const auto& test : kKinds) {
		VRefPtr<Database> value(new Database(VString("v"), test.fKind), false);
		EXPECT_EQ(value->GetValueType(), test.fType) << test.fKind;
		(void)value->Sample(1000);
		// Made from the kind alone, as a reader of the stream has nothing else to go by; the
		// record must then bring back both the text and the number.
		VRefPtr<VValueController> read(CreateValueController(test.fKind), false);
		ASSERT_TRUE(read) << test.fKind;
		Bytes data = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(value->WriteData(&ioStream), VE_OK); });
		ASSERT_EQ(ReadBytes(data, [&](VStream& ioStream) { return read->ReadData(&ioStream); }), VE_OK) << test.fKind;
		VString written, got;
		EXPECT_EQ(read->GetString(got), value->GetString(written)) << test.fKind;
		EXPECT_EQ(read->GetLong(), value->GetLong()) << test.fKind;
	}
	VRefPtr<Database> addresses(new Database(VString("v"), Database::kKindAddresses), false);
	(void)addresses->Sample(1000);
	VString joined;
	EXPECT_EQ(addresses->GetString(joined), JoinIPAddresses(GetServerIPAddresses()));
	// Announces 1000 addresses and ends there. The reader must fail on the missing data instead of
	// trusting the count.
	Bytes cut = WriteBytes([](VStream& ioStream) { ioStream.PutLong(1000); });
	VRefPtr<VValueController> read(CreateValueController(Database::kKindAddresses), false);
	EXPECT_NE(ReadBytes(cut, [&](VStream& ioStream) { return read->ReadData(&ioStream); }), VE_OK);
}

// The engine's page caches: reading a table's pages raises the bytes they hold; the total is the
// base's cache and each process context's.
TEST(DatabaseInfoValues, TheCacheFiguresMoveWhenRecordsAreRead)
{
	qztest::TempFolder folder;
	const std::string structure = folder.Path("Orders.QzB");
	const std::string data = folder.Path("Orders.QzD");
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* made = nullptr;
	ASSERT_EQ(manager->CreateDatabase(structure, data, &made), VE_OK);
	VRefPtr<CDBQzDatabase> database(made, false);
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(database->CreateTable(nullptr, VString("People"), 0, &err), false);
	ASSERT_EQ(err, VE_OK);
	DBQzFieldDefinition age;
	VRefPtr<CDBQzField> field(table->CreateField(nullptr, VString("Age"), age, 0, &err), false);
	ASSERT_EQ(err, VE_OK);
	// The records are written by another program, so the engine has not yet read their pages and
	// the first cache figure is low.
	auto inserted = qztest::RunCommand("sqlite3 " + qztest::Quote(data) + " 'with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) insert into t1(rec, f1) select i, i * 10 from n'");
	ASSERT_EQ(inserted.fStatus, 0) << inserted.fOutput;
	uLONG8 before = 0, total = 0;
	database->GetCacheUsage(&before, &total);
	EXPECT_EQ(total, 2000u * 1024u) << "SQLite's default before a size is set";
	uLONG8 unused = 0, pageBytes = 0;
	// Asked for its effect as much as for its figures: measuring the table makes the engine read
	// its pages into the cache.
	ASSERT_EQ(database->GetTableSpace(1, &unused, &pageBytes), VE_OK);
	// Makes sure the table is large enough for the rise of 50000 bytes expected below to be
	// possible.
	ASSERT_GT(pageBytes, 100000u);
	uLONG8 after = 0;
	database->GetCacheUsage(&after, &total);
	EXPECT_GT(after, before + 50000) << "the table's pages are held";
	uLONG8 obtained = 0;
	ASSERT_EQ(database->SetCacheSize(8 * 1024 * 1024, false, &obtained), VE_OK);
	database->GetCacheUsage(&after, &total);
	// Compared with the size obtained, not with the 8 MB asked for, as the two need not be equal.
	EXPECT_EQ(total, obtained);
	database->Close();
}
