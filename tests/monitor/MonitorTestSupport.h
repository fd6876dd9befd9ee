/*
 * Lets the monitor's tests run a monitor in the test's own task and talk to it in the bytes a
 * client would send. The fixture starts the monitor on an open database, and its request helpers
 * write the fields to memory, pass them to the real request handlers and return the reply's bytes.
 * Replies are then decoded with the same stream helpers. The test value and the recording delegate
 * stand in for a sampled figure and for the actions on the server, so a test sets what the monitor
 * sees and reads back what it asked for.
 */
#pragma once

// Helpers of the monitor's tests: streams written and read back, and a value kind whose
// figure the test sets.

#include "database/application/VQzDatabase.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VProgressIndicatorValue.h"
#include "monitor/data/VValueController.h"
#include "monitor/delegates/IQzMonitorDelegate.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/model/MonitorRequests.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VUUID.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace monitor_test {

using Bytes = std::vector<ulmo::uBYTE>;

// A database as a completely open one: the monitor watches only those.
struct OpenedDatabase : VQzDatabase {
	OpenedDatabase()
		: VQzDatabase(nullptr)
	{
		SetOpenState(0);
	}
};

// Collects what inWrite puts into a memory stream and returns a copy, so the bytes outlive the
// stream. A failed stream call marks the test as failed but does not stop it. Bytes written with
// inSwap must be read with inSwap too.
inline Bytes WriteBytes(const std::function<void(ulmo::VStream&)>& inWrite, bool inSwap = false)
{
	ulmo::VPtrStream stream;
	stream.SetNeedSwap(inSwap);
	EXPECT_EQ(stream.OpenWriting(), ulmo::VE_OK);
	inWrite(stream);
	EXPECT_EQ(stream.GetLastError(), ulmo::VE_OK);
	EXPECT_EQ(stream.CloseWriting(), ulmo::VE_OK);
	const auto* data = static_cast<const ulmo::uBYTE*>(stream.GetDataPtr());
	return Bytes(data, data + stream.GetDataSize());
}

// Reads inBytes and answers the error of inRead.
inline ulmo::VError ReadBytes(const Bytes& inBytes, const std::function<ulmo::VError(ulmo::VStream&)>& inRead, bool inSwap = false)
{
	ulmo::VConstPtrStream stream(inBytes.data(), inBytes.size());
	stream.SetNeedSwap(inSwap);
	EXPECT_EQ(stream.OpenReading(), ulmo::VE_OK);
	// The error is kept before the stream is closed, so the result of closing cannot replace it.
	ulmo::VError err = inRead(stream);
	(void)stream.CloseReading();
	return err;
}

// A figure the test sets; each change of it is a change the next sample reports.
class TestValue : public VValueController {
public:
	static constexpr ulmo::sLONG kKind = 0;
	explicit TestValue(const ulmo::VString& inName = ulmo::VString())
		: VValueController(inName)
	{}
	ulmo::sLONG GetKind() const override { return kKind; }
	ulmo::sLONG GetValueType() const override { return kTypeLong; }
	ulmo::sLONG GetLong() const override { return fFigure; }
	ulmo::VError ReadData(ulmo::VStream* inStream) override { return inStream->GetLong(fFigure); }
	// Writes the last sampled figure, not fSource: a newly set source reaches the stream only
	// after the next Sample.
	ulmo::VError WriteData(ulmo::VStream* inStream) const override { return inStream->PutLong(fFigure); }
	// Reports a change only when fSource differs from the figure sampled before. With fSource set
	// to 5 on a new value, the first call returns true and the second false, while fSamples counts
	// both.
	bool Sample(ulmo::uLONG) override
	{
		++fSamples;
		bool changed = fSource != fFigure;
		fFigure = fSource;
		return changed;
	}
	ulmo::sLONG fSource = 0;
	ulmo::sLONG fFigure = 0;
	int fSamples = 0;
};

inline std::vector<ulmo::uLONG> Times(const HistoryPoints& inPoints)
{
	std::vector<ulmo::uLONG> times;
	for (const HistoryPoint& point : inPoints)
		times.push_back(point.fTime);
	return times;
}

using namespace ulmo;

// A delegate that records what it is asked and reports the running action the test sets.
class RecordingDelegate final : public IQzMonitorDelegate {
public:
	// One request to the delegate. fBag is null when the operation carried no bag, and fIndicator
	// is 0 when it carried no progress indicator.
	struct Call {
		std::string fOperation;
		VRefPtr<VValueBag> fBag;
		sLONG fIndicator = 0;
	};
	void SetMonitor(VQzMonitor*) override {}
	// The flag and the task are ignored here and in the similar methods below, so a start and a
	// stop leave the same record.
	void DoPublishStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("publish", nullptr, inProgress); }
	void DoSQLStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("sql", nullptr, inProgress); }
	void DoHTTPStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("http", nullptr, inProgress); }
	void DoWebStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("web", nullptr, inProgress); }
	void DoSOAPStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("soap", nullptr, inProgress); }
	void DoHTTPClearCache(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("cache", nullptr, inProgress); }
	void DoVerifyRecords(VTask*) override { Record("verify", nullptr, nullptr); }
	void DoVerifyApplication(VTask*) override { Record("verifyapp", nullptr, nullptr); }
	void GetVerifyLog(bool, VValueController_ProgressIndicator* inProgress, VTask*, VFile**) override { Record("verifylog", nullptr, inProgress); }
	void DoCompactRecords(VTask*, VValueBag* inOptions) override { Record("compact", inOptions, nullptr); }
	void GetCompactLog(bool, VValueController_ProgressIndicator* inProgress, VTask*, VFile**) override { Record("compactlog", nullptr, inProgress); }
	void DoRestartServer(IMonitorServer*, VValueBag* inOptions) override { Record("restart", inOptions, nullptr); }
	void DoBackupRecords(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("backup", nullptr, inProgress); }
	void DoRequestLogStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("requestlog", nullptr, inProgress); }
	void GetRequestLog(bool, VValueController_ProgressIndicator* inProgress, VTask*) override { Record("getrequestlog", nullptr, inProgress); }
	void DoUsersMessage(IMonitorServer*, VValueBag* inOptions) override { Record("message", inOptions, nullptr); }
	void DoUsersDisconnect(IMonitorServer*, VValueBag* inSelection) override { Record("disconnect", inSelection, nullptr); }
	void DoProcessKill(IMonitorServer*, VValueBag* inSelection) override { Record("kill", inSelection, nullptr); }
	void DoProcessPause(IMonitorServer*, VValueBag* inSelection) override { Record("pause", inSelection, nullptr); }
	void DoProcessRun(IMonitorServer*, VValueBag* inSelection) override { Record("run", inSelection, nullptr); }
	void DoProcessDebug(IMonitorServer*, VValueBag* inSelection) override { Record("debug", inSelection, nullptr); }
	bool IsLocal() const override { return true; }
	bool IsRemote() const override { return false; }
	// Answers true for a nonzero fRunning. outAction may be null; otherwise it is written even
	// when nothing runs, and then gets 0.
	bool GetRunningAction(sLONG* outAction) override
	{
		if (outAction)
			*outAction = fRunning;
		return fRunning != 0;
	}

	std::vector<Call> fCalls;
	sLONG fRunning = 0;

private:
	void Record(const char* inOperation, VValueBag* inBag, VValueController_ProgressIndicator* inProgress)
	{
		// The bag is cloned so that later changes by the caller do not alter the record, and the
		// indicator is kept by its ID so that the record does not depend on its lifetime.
		fCalls.push_back({ inOperation, VRefPtr<VValueBag>(inBag ? inBag->Clone() : nullptr, false), inProgress ? inProgress->GetIndicatorID() : 0 });
	}
};

// A monitor started on a local database in the test's task, dropped at the end.
class ServerMonitor : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Drops a monitor left by an earlier test, so that GetMonitor below makes a fresh one. The
		// users and the server are set on it before it starts.
		DiscardMonitor();
		GetMonitor()->SetServerUsers(fServerUsers);
		GetMonitor()->SetServer(fServer);
		StartMonitorForDatabase(&fDatabase);
		fMonitor = VRefPtr<VQzMonitor>(GetMonitor());
		// Connected before the first step, which is when the start is signalled: after one SetUp
		// fStarted is 1.
		fMonitor->GetStartedSignal().Connect(this, nullptr, [this] { ++fStarted; });
		fMonitor->GetStopSignal().Connect(this, nullptr, [this] { ++fStopped; });
		RunMonitorStep();
	}
	// Tests also call TearDown and SetUp themselves to get a fresh monitor in the middle of a
	// test. fMonitor is null afterwards, so a SetUp has to come before the next TearDown.
	void TearDown() override
	{
		fMonitor->GetStartedSignal().Disconnect(this);
		// Disconnected before the release, so the stop it causes is not counted in fStopped.
		fMonitor->GetStopSignal().Disconnect(this);
		ReleaseMonitor();
		fMonitor = nullptr;
	}

	// Request 84 or 85 as the server's dispatcher hands it over; the reply's bytes.
	Bytes Ask(bool inUpdate, const std::function<void(VStream&)>& inFields, const VMonitorRequester& inRequester)
	{
		Bytes request = WriteBytes(inFields);
		// The request is read inside the reply's writer, so both streams are open while the
		// handler runs. A handler that writes nothing gives an empty result.
		return WriteBytes([&](VStream& ioReply) {
			ReadBytes(request, [&](VStream& ioRequest) {
				if (inUpdate)
					HandleMonitorUpdateRequest(ioRequest, ioReply, inRequester);
				else
					HandleMonitorRequest(ioRequest, ioReply, inRequester);
				return VE_OK;
			});
		});
	}
	Bytes AskUpdate(sLONG8 inVersion, const VMonitorRequester& inRequester)
	{
		// The version is followed by two zero fields, 8 + 4 + 8 = 20 bytes in all. Version 0 asks
		// for the full snapshot.
		return Ask(true, [&](VStream& ioStream) { ioStream.PutLong8(inVersion); ioStream.PutLong(0); ioStream.PutLong8(0); }, inRequester);
	}
	Bytes AskService(sLONG inService, std::vector<sLONG> inFields, const VMonitorRequester& inRequester)
	{
		// The service number and two zero longs come before the service's own fields, so a service
		// with three fields sends six longs, 24 bytes.
		return Ask(false, [&](VStream& ioStream) {
			ioStream.PutLong(inService);
			ioStream.PutLong(0);
			ioStream.PutLong(0);
			for (sLONG field : inFields)
				ioStream.PutLong(field);
		}, inRequester);
	}
	// Valid only while the monitor is started: a released monitor has no data controller, and this
	// would dereference null.
	VQzServerDataController& Data() { return *fMonitor->GetDataController(); }

	// Set before SetUp: the users and the server the monitor serves.
	VQzServerUserManager* fServerUsers = nullptr;
	IMonitorServer* fServer = nullptr;
	OpenedDatabase fDatabase;
	VRefPtr<VQzMonitor> fMonitor;
	VUUID fAdmin{ true };
	VUUID fOther{ true };
	// Refers to fAdmin by address, so it must stay declared after it. The flag marks the requester
	// as an administrator; with false the services refuse.
	VMonitorRequester fAdminAsks{ &fAdmin, true };
	// Not reset by SetUp, so the counts add up when a test restarts the monitor itself.
	int fStarted = 0, fStopped = 0;
};

// Reads the leading 8 bytes and ignores the rest, so it also suits longer replies such as the 12
// bytes of an interval, a status and a long. An empty reply fails the expectation, so services
// that answer nothing are checked with empty() instead.
inline sLONG8 StatusOf(const Bytes& inReply)
{
	sLONG8 status = 0;
	EXPECT_EQ(ReadBytes(inReply, [&](VStream& ioStream) { return ioStream.GetLong8(status); }), VE_OK);
	return status;
}

} // namespace monitor_test
