/*
 * Runs the client side of the monitor against a server monitor in the same process, with no
 * network between them. What the client writes into a request is passed as bytes to the server's
 * handler during Send, and the handler's bytes become the reply the client reads. The connection
 * is found through ServerRequestsSlot, so a test changes what the client meets by installing
 * another connection or by replacing an exchange. One fixture drives the remote delegate alone;
 * the one derived from it adds a whole client monitor with its polls. Requests of code 85 carry
 * questions and actions, those of code 84 the polls.
 */
#include "MonitorTestSupport.h"
#include "../platform/base/TaskTestSupport.h"

#include "database/application/ServerRequests.h"
#include "database/application/VQzDatabase.h"
#include "monitor/data/VMachineValueControllers.h"
#include "monitor/data/VProgressIndicatorValue.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/delegates/VQzMonitorRemoteDelegate.h"
#include "monitor/model/MonitorActions.h"
#include "network/requestlog/VRequestLogger.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

using namespace ulmo;
using namespace monitor_test;
namespace fs = std::filesystem;

namespace {

// The request bytes in, the reply bytes out.
using Exchange = std::function<Bytes(const Bytes&)>;

// The exchange runs inside Send, so the reply is complete when Send returns, and GetReplyStream
// gives null before that. The private destructor keeps users from deleting a request directly.
class LoopbackRequest final : public VQzRequest {
public:
	// The output is open from the start, so a caller can write its parameters as soon as it has
	// the request.
	explicit LoopbackRequest(Exchange inExchange)
		: fExchange(std::move(inExchange))
	{
		(void)fOut.OpenWriting();
	}
	VStream* GetOutputStream() override { return &fOut; }
	void Send() override
	{
		(void)fOut.CloseWriting();
		const auto* data = static_cast<const uBYTE*>(fOut.GetDataPtr());
		// The output was closed for writing first, and its bytes are copied into a vector of their
		// own before the exchange sees them.
		fReplyBytes = fExchange(Bytes(data, data + fOut.GetDataSize()));
		fReply = std::make_unique<VConstPtrStream>(fReplyBytes.data(), fReplyBytes.size());
		(void)fReply->OpenReading();
	}
	VStream* GetReplyStream() override { return fReply.get(); }
	int16_t GetErrorCode() const override { return 0; }

private:
	~LoopbackRequest() override
	{
		// There is a reply stream to close only if the request was sent.
		if (fReply)
			(void)fReply->CloseReading();
	}
	Exchange fExchange;
	VPtrStream fOut;
	// Declared before fReply, so it is destroyed after the stream that was built on its data
	// pointer.
	Bytes fReplyBytes;
	std::unique_ptr<VConstPtrStream> fReply;
};

// A request to a server that went away.
class UnansweredRequest final : public VQzRequest {
public:
	// Unlike a connection that makes no request at all, this one lets the client write and send,
	// and the failure shows only afterwards: no reply stream, and an error code.
	VStream* GetOutputStream() override { return &fOut; }
	void Send() override {}
	VStream* GetReplyStream() override { return nullptr; }
	int16_t GetErrorCode() const override { return -10002; }

private:
	VPtrStream fOut;
};

// Every request 85 goes through inExchange; no other request is made.
class LoopbackConnection final : public IServerRequests {
public:
	VQzRequest* MakeRequest(VDBLanguageContext*, int32_t inCode) override
	{
		// The code is noted before the connection is looked at, so an attempt that gets no request
		// is counted too. An unchanged count therefore means that nothing was even tried.
		codes.push_back(inCode);
		return fConnected && inCode == 85 ? new LoopbackRequest(fExchange) : nullptr;
	}
	// Copied into each request when it is made, so a test can replace it between two requests.
	Exchange fExchange;
	bool fConnected = true;
	std::vector<int32_t> codes;
};

// The client's logs folder; each download copies the server's file of the name.
class FolderDownloads final : public IMonitorLogDownloads {
public:
	std::string GetLogsFolder(bool inCreate) override
	{
		// Without inCreate a missing folder stays missing and is reported as an empty string.
		if (inCreate)
			fs::create_directories(fFolder);
		return fs::is_directory(fFolder) ? fFolder : std::string();
	}
	bool DownloadLog(const std::string& inName, const VTime&) override
	{
		// The name is noted before the copy, so a download that fails is in the list as well.
		fDownloaded.push_back(inName);
		std::error_code error;
		// Logs are fetched again when the server's change, so an older local copy must be
		// overwritten. With the error argument a failed copy gives false instead of an exception.
		fs::copy_file(fs::path(fServerFolder) / inName, fs::path(fFolder) / inName, fs::copy_options::overwrite_existing, error);
		return !error;
	}
	std::string fFolder;
	std::string fServerFolder;
	std::vector<std::string> fDownloaded;
};

void WriteFile(const fs::path& inPath, const std::string& inText)
{
	// The temporary stream is closed at the end of the statement, so the whole text is in the file
	// when this returns.
	std::ofstream(inPath) << inText;
}

// The server: a local monitor whose request handler answers the client's requests.
class RemoteDelegate : public ServerMonitor {
protected:
	void SetUp() override
	{
		fServer = &fServerAccess;
		ServerMonitor::SetUp();
		// One call is one round trip: the handler reads the request and writes its reply while
		// both streams are open. It acts for fAdminAsks, whatever the client says of itself.
		fConnection.fExchange = [this](const Bytes& inRequest) {
			return WriteBytes([&](VStream& ioReply) {
				ReadBytes(inRequest, [&](VStream& ioRequest) {
					HandleMonitorRequest(ioRequest, ioReply, fAdminAsks);
					return VE_OK;
				});
			});
		};
		// A folder name of its own for each test keeps tests that run at the same time out of each
		// other's logs.
		VString unique;
		VUUID(true).GetString(unique);
		fRoot = fs::temp_directory_path() / ("monitor-remote-" + unique.ToUTF8());
		fDownloads.fFolder = (fRoot / "client" / "Logs").string();
		fDownloads.fServerFolder = (fRoot / "server").string();
		// Only the server's folder is made here. The client's appears when a download asks for it
		// with inCreate, so a test starts with no local logs.
		fs::create_directories(fDownloads.fServerFolder);
		fRemote = VRefPtr<VQzMonitorRemoteDelegate>(new VQzMonitorRemoteDelegate(nullptr, &fDownloads), false);
	}
	void TearDown() override
	{
		ServerMonitor::TearDown();
		// With the error argument a folder that can't be removed doesn't fail the test.
		std::error_code error;
		fs::remove_all(fRoot, error);
	}
	// The server's request logs 1 (process info and two request files), as it lists them.
	void MakeServerRequestLogs()
	{
		// fServerFiles keeps this order, and the tests rely on it: index 2 is QzRequestsLog_2.txt.
		for (const char* name : { "QzRequestsLog_ProcessInfo_1.txt", "QzRequestsLog_1.txt", "QzRequestsLog_2.txt" }) {
			WriteFile(fs::path(fDownloads.fServerFolder) / name, std::string("lines of ") + name);
			fServerFiles.push_back((fs::path(fDownloads.fServerFolder) / name).string());
		}
		fServerAccess.fLogger = std::make_unique<VRequestLogger>(fDownloads.fServerFolder);
	}

	class ServerAccess final : public IMonitorServer {
	public:
		sLONG GetPort() const override { return 4242; }
	bool IsPublishing() const override { return true; }
		void StartPublishing() override {}
		void StopPublishing() override {}
		bool SendUserMessage(const VUUID&, const VValueBag&) override { return false; }
		bool IsUserConnected(const VUUID&) const override { return false; }
		void DisconnectUser(const VUUID&) override {}
		bool IsTaskAwaitingResume(sLONG) const override { return false; }
		// Nothing restarts; the call is only recorded. An absent message becomes "-" and an absent
		// timeout -1, which tells them from an empty message or a timeout of 0. Of the data file
		// function only its presence is kept, as the sign of a compaction.
		void RequestRestart(const std::optional<VString>& inMessage, std::optional<sLONG> inTimeout, std::function<std::string()> inMakeDataFile) override
		{
			fRestarts.push_back({ inMessage ? inMessage->ToUTF8() : "-", inTimeout.value_or(-1), inMakeDataFile != nullptr });
		}
		// One recorded restart makes the server count as shutting down, so a test must clear
		// fRestarts before it tries the next action.
		bool IsShuttingDown() const override { return !fRestarts.empty(); }
		struct Restart {
			std::string fMessage;
			sLONG fTimeout;
			bool fCompacts;
			bool operator==(const Restart&) const = default;
		};
		std::vector<Restart> fRestarts;
		bool IsRequestLogging() const override { return fLogging; }
		void SetRequestLogging(bool inOn) override { fLogging = inOn; }
		sLONG8 GetRequestLogMilliseconds() const override { return 0; }
		VRequestLogger* GetRequestLogger() const override { return fLogger.get(); }
		bool fLogging = false;
		std::unique_ptr<VRequestLogger> fLogger;
	};

	ServerAccess fServerAccess;
	std::vector<std::string> fServerFiles;
	LoopbackConnection fConnection;
	// Declared after fConnection, so it is destroyed first and the slot doesn't outlive the
	// connection it points to.
	StServiceInstaller<IServerRequests> fInstalled{ ServerRequestsSlot(), &fConnection };
	fs::path fRoot;
	FolderDownloads fDownloads;
	// Declared after fDownloads, whose address the delegate was given, so the delegate's reference
	// goes first.
	VRefPtr<VQzMonitorRemoteDelegate> fRemote;
};

} // namespace

TEST_F(RemoteDelegate, ActionsRunOnTheServerAndTheRunningActionIsTheServers)
{
	// The action is a switch, and its true isn't the wanted state: the same call turns logging on
	// the first time and off the second.
	fRemote->DoRequestLogStartStop(true, nullptr, nullptr);
	EXPECT_TRUE(fServerAccess.fLogging); // the server's local delegate switched it
	fRemote->DoRequestLogStartStop(true, nullptr, nullptr);
	EXPECT_FALSE(fServerAccess.fLogging);
	EXPECT_EQ(fConnection.codes, (std::vector<int32_t>{ 85, 85 }));

	// A restart and a compaction carry the server-quit dialog's options to the server.
	VRefPtr<VValueBag> options(new VValueBag, false);
	options->SetString("message", VString("back soon"));
	options->SetLong("timeout", 120);
	// The message and timeout must arrive as given, and the false in the expected record says that
	// no data file function came along, so this is a plain restart.
	fRemote->DoRestartServer(nullptr, options.Get());
	EXPECT_EQ(fServerAccess.fRestarts, (std::vector<ServerAccess::Restart>{ { "back soon", 120, false } }));
	fServerAccess.fRestarts.clear();
	fRemote->DoCompactRecords(nullptr, options.Get());
	EXPECT_EQ(fServerAccess.fRestarts.size(), 0u) << "the server's database has no data file to compact";
	fServerAccess.fRestarts.clear();

	// Started at -1 so that the 0 below proves the call wrote it. The null variant shows that the
	// caller may leave the number out.
	sLONG running = -1;
	EXPECT_FALSE(fRemote->GetRunningAction(&running));
	EXPECT_EQ(running, 0);
	EXPECT_FALSE(fRemote->GetRunningAction(nullptr));

	// Without a connection nothing is sent and nothing runs.
	fConnection.fConnected = false;
	running = -1;
	EXPECT_FALSE(fRemote->GetRunningAction(&running));
	EXPECT_EQ(running, 0);
	// Logging is off after the two switches above, so a request that got through would turn it on.
	// That it stays off shows none arrived.
	fRemote->DoRequestLogStartStop(true, nullptr, nullptr);
	EXPECT_FALSE(fServerAccess.fLogging);
	// A refusal of the server is no success either: a reply of status -9991.
	fConnection.fConnected = true;
	// The reply goes on after its status with a byte 1 and the number 9. If the client ignored the
	// status, running would become 9 instead of 0.
	fConnection.fExchange = [](const Bytes&) { return WriteBytes([](VStream& ioReply) { ioReply.PutLong8(kMonitorStatusRefused); ioReply.PutByte(1); ioReply.PutLong(9); }); };
	EXPECT_FALSE(fRemote->GetRunningAction(&running));
	EXPECT_EQ(running, 0);
}

TEST_F(RemoteDelegate, RequestLogsComeOnlyWhenTheServersDiffer)
{
	MakeServerRequestLogs();
	// No local logs: every one comes.
	fRemote->GetRequestLog(true, nullptr, nullptr);
	EXPECT_EQ(fDownloads.fDownloaded, (std::vector<std::string>{ "QzRequestsLog_ProcessInfo_1.txt", "QzRequestsLog_1.txt", "QzRequestsLog_2.txt" }));
	// The local copies are described as the server's: nothing comes again.
	std::vector<std::string> local;
	// The local paths are built in the order of fServerFiles, so one index names the same log on
	// both sides below.
	for (const std::string& file : fServerFiles)
		local.push_back((fs::path(fDownloads.fFolder) / fs::path(file).filename()).string());
	// A copy may get a modification time of its own, and a differing time alone is enough for a
	// new download, so the times are made equal first.
	for (size_t i = 0; i < local.size(); ++i)
		fs::last_write_time(local[i], fs::last_write_time(fServerFiles[i]));
	fDownloads.fDownloaded.clear();
	fRemote->GetRequestLog(true, nullptr, nullptr);
	EXPECT_TRUE(fDownloads.fDownloaded.empty());
	// One grew on the server: all three come.
	std::ofstream(fServerFiles[2], std::ios::app) << "ten more.\n";
	fRemote->GetRequestLog(true, nullptr, nullptr);
	// The list was cleared before the call that fetched nothing, so these three come from the last
	// call alone: the logs are fetched as a set, though just one of them changed.
	EXPECT_EQ(fDownloads.fDownloaded.size(), 3u);
}

TEST(RemoteLogFiles, TheDownloadDecision)
{
	const VRemoteLogFile a{ "QzRequestsLog_ProcessInfo_1.txt", 1000, 10, 0 };
	const VRemoteLogFile b{ "QzRequestsLog_1.txt", 2000, 20, 0 };
	const VRemoteLogFile c{ "QzRequestsLog_2.txt", 3000, 30, 0 };
	// Each variant differs from c by one unit in one field, so the time and the length are each
	// shown to decide on their own, without tolerance.
	VRemoteLogFile newer = c;
	newer.fModified += 1;
	VRemoteLogFile longer = c;
	longer.fDataSize += 1;
	// Files are matched by what they are, not by their place in the list, as the second row shows.
	// The last row has one log more on the client than on the server, and that extra log asks for
	// no download. The row's index is printed when a case fails.
	const struct {
		std::vector<VRemoteLogFile> fServer;
		std::vector<VRemoteLogFile> fLocal;
		bool fDownload;
	} kCases[] = {
		{ { a, b, c }, { a, b, c }, false },
		{ { a, b, c }, { c, a, b }, false },
		{ { a, b, c }, {}, true },
		{ { a }, { a }, true }, // fewer than two local logs
		{ { a, b, newer }, { a, b, c }, true },
		{ { a, b, longer }, { a, b, c }, true },
		{ { a, b }, { a, b, c }, false },
	};
	for (size_t i = 0; i < std::size(kCases); ++i)
		EXPECT_EQ(MustDownloadRequestLogs(kCases[i].fServer, kCases[i].fLocal), kCases[i].fDownload) << i;
}

TEST_F(RemoteDelegate, ALogNamedOutsideTheLogsFolderIsNotFetched)
{
	// The client's folder exists beforehand, so a missing folder can't be the reason why a name is
	// turned down.
	fs::create_directories(fDownloads.fFolder);
	for (const char* name : { "../escape.xml", "/etc/passwd", "..", "Shop_Verify_Log.xml" }) {
		const std::string fileName = name;
		// The server names the log, and the client must check that name before it builds a path:
		// joining a folder with an absolute path drops the folder, and ".." climbs out of it. The
		// first three names must be turned down and the plain one fetched. The lambda refers to
		// this round's fileName, so each round installs its own.
		fConnection.fExchange = [&](const Bytes&) {
			return WriteBytes([&](VStream& ioReply) {
				VValueBag answer;
				answer.SetString("fileName", VString(fileName.c_str()));
				answer.SetLong8("dataFork", 5);
				answer.SetTime("modTime", VTime::Now());
				ioReply.PutLong8(0);
				ioReply.PutByte(1);
				ioReply.PutValue(answer);
			});
		};
		WriteFile(fs::path(fDownloads.fServerFolder) / "Shop_Verify_Log.xml", "<verifylog/>");
		fDownloads.fDownloaded.clear();
		VFile* log = nullptr;
		fRemote->GetVerifyLog(true, nullptr, nullptr, &log);
		const bool plain = fileName == "Shop_Verify_Log.xml";
		// DownloadLog notes a name before it copies, so a count of 0 means it wasn't called, not
		// that its copy failed.
		EXPECT_EQ(fDownloads.fDownloaded.size(), plain ? 1u : 0u) << name;
		EXPECT_EQ(log != nullptr, plain) << name;
		if (log) {
			VString path;
			log->GetPath(path);
			EXPECT_EQ(path.ToUTF8(), (fs::path(fDownloads.fFolder) / "Shop_Verify_Log.xml").string());
			// The caller owns the log it gets from GetVerifyLog and must release it.
			log->Release();
		}
	}
}

namespace {

// A client's monitor of a remote database, polling the fixture's server monitor.
class RemoteMonitor : public RemoteDelegate {
protected:
	void SetUp() override
	{
		RemoteDelegate::SetUp();
		// The base's exchange is copied before the member is replaced. A lambda that called
		// fConnection.fExchange instead would call itself without end.
		Exchange monitorRequests = fConnection.fExchange;
		fConnection.fExchange = [this, monitorRequests](const Bytes& inRequest) {
			++fRequests;
			return monitorRequests(inRequest);
		};
		// Polls have a handler of their own on the server. This exchange is not reached through
		// fConnection, which knows request 85 only, so a test that polls must install a connection
		// that serves 84.
		fUpdates = [this](const Bytes& inRequest) {
			++fPolls;
			return WriteBytes([&](VStream& ioReply) {
				ReadBytes(inRequest, [&](VStream& ioRequest) {
					HandleMonitorUpdateRequest(ioRequest, ioReply, fAdminAsks);
					return VE_OK;
				});
			});
		};
		// The database is marked remote before the monitor gets it. SetState only names the wanted
		// state; Step carries out the start, and in it the client asks the server its first
		// question, so fRequests is 1 when a test begins.
		fRemoteDatabase.SetApplicationRemote(true);
		fClient = VRefPtr<VQzMonitor>(new VQzMonitor, false);
		fClient->SetDatabase(&fRemoteDatabase);
		fClient->SetState(VQzMonitor::kStateRunning);
		fClient->Step();
	}
	void TearDown() override
	{
		// The client is stopped and let go before the server monitor is torn down. By then a
		// test's own connection is gone and fConnection is in the slot again.
		fClient->RequestStop();
		fClient->Step();
		fClient = nullptr;
		RemoteDelegate::TearDown();
	}

	OpenedDatabase fRemoteDatabase;
	VRefPtr<VQzMonitor> fClient;
	Exchange fUpdates;
	int fRequests = 0;
	int fPolls = 0;
};

// Request 84 goes to the update handler, 85 to the monitor request's.
class SplitConnection final : public IServerRequests {
public:
	SplitConnection(Exchange& inUpdates, Exchange& inRequests)
		: fUpdates(inUpdates)
		, fRequests(inRequests)
	{}
	VQzRequest* MakeRequest(VDBLanguageContext*, int32_t inCode) override
	{
		if (inCode == 84)
			return new LoopbackRequest(fUpdates);
		return inCode == 85 ? new LoopbackRequest(fRequests) : nullptr;
	}
	Exchange& fUpdates;
	Exchange& fRequests;
};

} // namespace

TEST_F(RemoteMonitor, ItRegistersWithTheServerAndMirrorsItByPolls)
{
	SplitConnection connection(fUpdates, fConnection.fExchange);
	StServiceInstaller<IServerRequests> installed(ServerRequestsSlot(), &connection);
	ASSERT_TRUE(fClient->IsRemote());
	ASSERT_NE(fClient->GetDelegate(), nullptr);
	EXPECT_TRUE(fClient->GetDelegate()->IsRemote());
	EXPECT_EQ(fClient->GetState(), VQzMonitor::kStateRunning);

	// The client passes VUUID(false), yet the server registers fAdmin: the user is taken from the
	// requester the server knows, not from the client's argument.
	fClient->AddClient(VUUID(false));
	fClient->StartWatching(VUUID(false), VQzMonitor::kWatchUsers);
	EXPECT_TRUE(fMonitor->IsClient(fAdmin)); // the server registered its user
	EXPECT_TRUE(Data().IsUsersWanted());
	// The start asked whether this user may administer the server, then the two above.
	EXPECT_EQ(fRequests, 3);

	// The server's settings, asked and set through it.
	fMonitor->SetUpdateInterval(2500);
	// The two directions use different intervals, 2500 and 1500, so neither check can pass on a
	// value left by the other.
	EXPECT_EQ(fClient->GetUpdateInterval(), 2500);
	fClient->SetUpdateInterval(1500);
	EXPECT_EQ(fMonitor->GetUpdateInterval(), 1500);

	RunMonitorStep(); // the server measures itself
	fClient->SetPollInterval(0); // a poll after each refresh only
	fClient->Update();
	EXPECT_EQ(fPolls, 1);
	// Equal versions mean that the client holds the state the server had at the poll.
	EXPECT_EQ(fClient->GetDataController()->GetVersion(), Data().GetVersion());
	VRefPtr<VValueController> memory(fClient->GetDataController()->FindValueByKind(VValueController_Memory::kKindPhysical), false);
	EXPECT_TRUE(memory); // the snapshot's values were read
	// No refresh was asked since the last poll, so this call sends nothing. The request after it
	// brings the second poll.
	fClient->Update();
	EXPECT_EQ(fPolls, 1);
	fClient->RequestRefresh(false);
	fClient->Update();
	EXPECT_EQ(fPolls, 2);

	fClient->RemoveClient(VUUID(false));
	EXPECT_FALSE(fMonitor->IsClient(fAdmin));
}

TEST_F(RemoteMonitor, ItStopsOnceItsServerNoLongerAnswersItsPolls)
{
	SplitConnection connection(fUpdates, fConnection.fExchange);
	StServiceInstaller<IServerRequests> installed(ServerRequestsSlot(), &connection);
	int stops = 0;
	// The address of stops also serves as the key under which the handler is disconnected at the
	// end.
	fClient->GetStopSignal().Connect(&stops, nullptr, [&stops] { ++stops; });
	RunMonitorStep();
	fClient->SetPollInterval(0);
	fClient->Update();
	ASSERT_EQ(fPolls, 1);

	// One failed poll, then an answer: a passing failure stops nothing.
	class Gone final : public IServerRequests {
	public:
		VQzRequest* MakeRequest(VDBLanguageContext*, int32_t) override { return new UnansweredRequest; }
	} gone;
	auto poll = [&] {
		fClient->RequestRefresh(false);
		fClient->Update();
	};
	{
		// The installer puts the former connection back at the end of this block, so the next poll
		// reaches the server again.
		StServiceInstaller<IServerRequests> away(ServerRequestsSlot(), &gone);
		poll();
	}
	poll();
	// Two and not three: the failed poll never ran the exchange that counts.
	EXPECT_EQ(fPolls, 2);
	StServiceInstaller<IServerRequests> away(ServerRequestsSlot(), &gone);
	// The answered poll must have reset the count of failures. If the earlier failure still
	// counted, the state would change one poll sooner than expected here.
	for (int failed = 1; failed <= VQzMonitor::kMaxFailedPolls; ++failed) {
		poll();
		EXPECT_EQ(fClient->GetState(), failed < VQzMonitor::kMaxFailedPolls ? VQzMonitor::kStateRunning : VQzMonitor::kStateStopping) << failed;
	}
	// The failed polls only ask for the stop; the step carries it out and fires the signal once.
	fClient->Step();
	EXPECT_FALSE(fClient->IsStarted());
	EXPECT_EQ(stops, 1) << "its windows hear of the stop";
	// The client lives on into TearDown, while the handler refers to a local of this test, so it
	// must be disconnected here.
	fClient->GetStopSignal().Disconnect(&stops);
}

// A stop asked from another task (the application quitting) while a poll is under way waits
// for the poll's exchange before the monitor is let go.
TEST_F(RemoteMonitor, AStopAskedFromAnotherTaskWaitsForThePollUnderWay)
{
	// entered says the poll is inside its exchange, stopAsked that the other task is about to stop
	// the monitor, and exchanged that the reply is made. waited keeps what exchanged was when the
	// stop returned.
	std::atomic<bool> entered{ false }, stopAsked{ false }, exchanged{ false }, waited{ false };
	Exchange slowUpdates = [&](const Bytes& inRequest) {
		entered = true;
		// The wait ends after 500 rounds at the latest, so the poll finishes even if the other
		// task never gets to its stop.
		for (int i = 0; i < 500 && !stopAsked.load(); ++i)
			VTask::Sleep(2);
		// The other task is inside its stop by now, or soon.
		VTask::Sleep(100);
		// The reply is made only after the pause, which leaves a stop that didn't wait ample time
		// to return while exchanged is still false.
		Bytes reply = fUpdates(inRequest);
		exchanged = true;
		return reply;
	};
	SplitConnection connection(slowUpdates, fConnection.fExchange);
	StServiceInstaller<IServerRequests> installed(ServerRequestsSlot(), &connection);
	RunMonitorStep();
	fClient->SetPollInterval(0);
	VRefPtr<VTask> quitting = ulmo::test::StartTask(eTaskStylePreemptive, [&](VTask*) -> sLONG {
		while (!entered.load())
			VTask::Sleep(1);
		stopAsked = true;
		fClient->RequestStop();
		// Read right after the stop returns; a later read would be true in either case and prove
		// nothing.
		waited = exchanged.load();
		return 0;
	});
	// The poll runs in this task and holds it until the exchange is over, so the stop has to come
	// from the other one.
	fClient->Update();
	EXPECT_TRUE(quitting->WaitForDeath(10000));
	EXPECT_TRUE(waited.load()) << "the stop returned only once the poll's exchange was over";
	EXPECT_EQ(fClient->GetState(), VQzMonitor::kStateStopping);
	// In its own task a stop never waits.
	fClient->SetState(VQzMonitor::kStateRunning);
	fClient->RequestStop();
	EXPECT_EQ(fClient->GetState(), VQzMonitor::kStateStopping);
}

// A user the server does not serve (no administrator) has no administration: the start
// makes no delegate, and no action goes out.
TEST_F(RemoteDelegate, AUserTheServerRefusesHasNoAdministration)
{
	// The same user as fAdmin, but with false in the requester, which is what makes the server
	// refuse.
	VMonitorRequester someone{ &fAdmin, false };
	fConnection.fExchange = [&](const Bytes& inRequest) {
		return WriteBytes([&](VStream& ioReply) {
			ReadBytes(inRequest, [&](VStream& ioRequest) {
				HandleMonitorRequest(ioRequest, ioReply, someone);
				return VE_OK;
			});
		});
	};
	OpenedDatabase remote;
	remote.SetApplicationRemote(true);
	VRefPtr<VQzMonitor> client(new VQzMonitor, false);
	client->SetDatabase(&remote);
	client->SetState(VQzMonitor::kStateRunning);
	client->Step();
	ASSERT_TRUE(client->IsStarted());
	// The availability is known because the server did answer. It is false because the answer was
	// a refusal, which differs from a server that couldn't be asked.
	EXPECT_TRUE(client->IsAvailabilityKnown());
	EXPECT_FALSE(client->IsAvailable());
	EXPECT_EQ(client->GetDelegate(), nullptr);
	// The start has already asked the server, so the count is compared with this one and not with
	// zero.
	const size_t asked = fConnection.codes.size();
	EXPECT_EQ(client->ExecuteAction(kActionVerifyRecords, 0, nullptr, nullptr), 0);
	EXPECT_EQ(fConnection.codes.size(), asked) << "nothing sent";
	// The client is stopped while the database it was given still exists.
	client->RequestStop();
	client->Step();
}

// The display of a server operation's progress on a client: it begins with the progress
// value, follows its figures out of 100, polls faster meanwhile and ends with it; the user's
// stop at the display reaches the server's monitor as service 13 at the next poll.
TEST_F(RemoteMonitor, TheProgressOfAServerOperationShowsAndItsStopReachesTheServer)
{
	SplitConnection connection(fUpdates, fConnection.fExchange);
	StServiceInstaller<IServerRequests> installed(ServerRequestsSlot(), &connection);
	fClient->SetPollInterval(700);
	fClient->AddClient(VUUID(false));
	RunMonitorStep();
	fClient->Update();
	VRefPtr<VValueController_ProgressIndicator> value(fClient->GetDataController()->GetProgressIndicator(), false);
	ASSERT_TRUE(value);
	// The display must be connected before the value fires its start, or it would miss it.
	fClient->ConnectProgress();
	// The figures are fired on the client's own value here, without a poll, to test the display
	// alone. FireEnded is later given the same number 4.
	value->FireStarted(4, VString("Backing up"));
	VProgressIndicator* shown = fClient->GetProgress();
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(fClient->GetPollInterval(), 300);
	VProgressSessionInfo info;
	ASSERT_TRUE(shown->GetProgressInfo(info));
	EXPECT_EQ(info.GetInfo(0)->fMax, -1) << "an unknown end at first";
	EXPECT_EQ(info.GetInfo(0)->fMessage.ToUTF8(), "Backing up");
	value->FireProgress(4, 0.429, VString("Segment 2"));
	ASSERT_TRUE(shown->GetProgressInfo(info));
	EXPECT_EQ(info.GetInfo(0)->fMax, 100);
	// The fraction is cut off and not rounded: 0.429 of 100 is 42.9 and shows as 42.
	EXPECT_EQ(info.GetInfo(0)->fValue, 42);
	EXPECT_EQ(info.GetInfo(0)->fMessage.ToUTF8(), "Segment 2");

	// The server's own display is stopped through request 85.
	fMonitor->ConnectProgress();
	// The server needs a running display of its own, for otherwise the client's stop would have
	// nothing to interrupt.
	VRefPtr<VValueController_ProgressIndicator> served(Data().GetProgressIndicator(), false);
	served->FireStarted(1, VString("Backing up"));
	ASSERT_NE(fMonitor->GetProgress(), nullptr);
	EXPECT_FALSE(fMonitor->IsProgressInterrupted());
	// The client counts as interrupted at once, but the server hears of it only with the next
	// poll. The refresh asks for that poll now instead of after the interval of 700.
	fClient->AbortProgress();
	EXPECT_TRUE(fClient->IsProgressInterrupted());
	fClient->RequestRefresh(false);
	fClient->Update();
	EXPECT_TRUE(fMonitor->IsProgressInterrupted()) << "service 13 aborted the server's display";
	served->FireEnded(1);

	value->FireEnded(4);
	EXPECT_EQ(fClient->GetProgress(), nullptr);
	EXPECT_EQ(fClient->GetPollInterval(), 700) << "the interval before the display";
}
