// The structure's stored settings changed by another process while the application runs: the
// main task's pass brings them to the program, whichever process opened the application.

#include "OpeningFixture.h"

#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "database/application/SettingsKeys.h"
#include "database/application/VProcessContexts.h"
#include "database/application/VSettingsReceivers.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VSettingsLevels.h"
#include "platform/base/VPtrStream.h"
#include "runtime/ServiceSlot.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The stored settings are the resource of this type with the id 0, the pair used in the changes
// and notifications below.
constexpr ResType kSettings = MakeOsType("DBSt");
const VSettingsKeyLong kTimeout{ "com.qz/server/network/client_server", "connections_timeout", 1 };

// The settings in their stored form, with the client timeout in minutes.
std::vector<uBYTE> SettingsBytes(sLONG inTimeout)
{
	VRefPtr<VValueBag> settings(new VValueBag, false);
	// The bags are built from the innermost outwards and nest as com.qz, server, network and
	// client_server, which is the path in kTimeout. With a level misnamed here, the lookup would
	// not find the timeout.
	VRefPtr<VValueBag> clientServer(new VValueBag, false);
	clientServer->SetLong("connections_timeout", inTimeout);
	VRefPtr<VValueBag> network(new VValueBag, false);
	network->AddElement("client_server", clientServer.Get());
	VRefPtr<VValueBag> server(new VValueBag, false);
	server->AddElement("network", network.Get());
	VRefPtr<VValueBag> qz(new VValueBag, false);
	qz->AddElement("server", server.Get());
	settings->AddElement("com.qz", qz.Get());
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(settings->WriteToStream(&stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	// The stream is local, so its bytes are copied into the vector before it goes.
	const uBYTE* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
	return std::vector<uBYTE>(bytes, bytes + stream.GetDataSize());
}

class StoredSettings : public opentest::OpeningFixture {
protected:
	void SetUp() override
	{
		opentest::OpeningFixture::SetUp();
		// The receivers are shared by the tests, and a timeout received in an earlier one must not
		// count here.
		GetSettingsReceiversStandIn().Reset();
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fTasks);
	}
	void TearDown() override
	{
		// The application is closed while the scheduler and the task manager are still installed.
		// Messages left waiting are then dispatched, so the next test starts with none.
		fOpened.reset();
		DispatchPendingResourceMessages();
		VQzScheduler::RemoveMainTaskScheduler();
		// The manager is a member of the fixture, so the global pointer to it is cleared before
		// the fixture goes.
		VQzTaskManager::Set(nullptr);
		opentest::OpeningFixture::TearDown();
	}

	// Runs the body in a new language process until it ends; the main task makes no pass after.
	void RunInProcess(const char* inName, sLONG inType, std::function<void(VQzTask*)> inBody)
	{
		// The body is captured by reference, which holds only because RunWhile below keeps this
		// function from returning while a process is alive.
		sLONG number = NewLanguageProcess([&inBody](VQzTask* inProcess, IRefCountable*) { inBody(inProcess); }, 8 * 1024 * 1024, VString(inName), inType, 0, nullptr);
		ASSERT_GT(number, 0);
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	}

	// Opens the application in the application process, as the program does.
	void OpenInApplicationProcess()
	{
		MakeApplication("App.QzB", "App.QzD");
		RunInProcess("Application process", kApplicationProcessType, [this](VQzTask* inProcess) {
			// The application is kept in the fixture and outlives the process that opened it, so
			// the later changes are made when that process has already ended.
			fOpened.reset(OpenApplicationDatabase(Parameters("App.QzB", "App.QzD").Get(), false, false));
			ProcessContextsSlot().Get().CloseContexts(inProcess);
		});
		ASSERT_TRUE(fOpened);
		// Connected after the opening, so updates during the opening itself are not counted and
		// fTold starts from 0.
		fOpened->GetSettingsLevels().ConnectSettingsChanged([this] { ++fTold; });
	}

	sLONG Timeout() const { return LookupLongSettingByPath(kTimeout, fOpened->GetSettings(), nullptr); }

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fTasks;
	StServiceInstaller<IProcessContexts> fContexts{ ProcessContextsSlot(), &VProcessContexts::Get() };
	std::unique_ptr<VQzDatabase_application_impl> fOpened;
	sLONG fTold = 0;
};

TEST_F(StoredSettings, AChangeByAnotherProcessReachesTheProgramAtTheMainTasksPass)
{
	OpenInApplicationProcess();
	const std::vector<uBYTE> four = SettingsBytes(4);
	const std::vector<uBYTE> six = SettingsBytes(6);
	const std::vector<uBYTE> garbage{ 0xFF, 0x00, 0x13, 0x37, 0x42 };
	struct Step {
		const char* fWhat;
		// Returns the container's error code, with 0 for success. The byte vectors are captured by
		// reference and must outlive the steps.
		std::function<int16_t(CPseudoResContainer&)> fChange;
		sLONG fTimeout; // minutes the settings hold after the pass
		sLONG fTold; // times the levels' listeners were told so far
	} steps[] = {
		{ "added (3)", [&](CPseudoResContainer& c) { return c.AddResourceData(four.data(), sLONG(four.size()), kSettings, 0, nullptr, nullptr, true); }, 4, 1 },
		{ "renamed (2): nothing", [](CPseudoResContainer& c) { return c.SetResourceName(kSettings, 0, VString("x")); }, 4, 1 },
		{ "replaced (1)", [&](CPseudoResContainer& c) { return c.SetResourceData(kSettings, 0, six.data(), sLONG(six.size()), nullptr); }, 6, 2 },
		// The level is kept as it was, and the listeners are told as after any update.
		{ "replaced by bytes that are no settings", [&](CPseudoResContainer& c) { return c.SetResourceData(kSettings, 0, garbage.data(), sLONG(garbage.size()), nullptr); }, 6, 3 },
		{ "removed (4): nothing", [](CPseudoResContainer& c) { return c.RemoveResource(kSettings, 0); }, 6, 3 },
	};
	// The steps share one store and build on each other, so their order matters: the timeout goes
	// 4, 4, 6, 6, 6 and the count of notices 1, 1, 2, 3, 3. Removing the resource leaves the last
	// settings in force.
	for (const Step& step : steps) {
		SCOPED_TRACE(step.fWhat);
		sLONG toldBefore = fTold;
		RunInProcess("Writer", kNewProcessType, [&](VQzTask*) {
			ASSERT_EQ(step.fChange(*fOpened->GetResourceContainer()), 0);
			EXPECT_EQ(fTold, toldBefore) << "nothing runs in the process that wrote";
		});
		// The change waits as a message until this pass, which updates the settings level, hands
		// the result to the program and tells the listeners.
		VQzScheduler::Get()->MainIdlePass(true, true);
		EXPECT_EQ(Timeout(), step.fTimeout);
		// The settings hold minutes and the program receives them times 60, so 4 becomes 240 and 6
		// becomes 360.
		EXPECT_EQ(GetSettingsReceiversStandIn().GetReceived().fClientTimeout, step.fTimeout * 60) << "applied to the program";
		EXPECT_EQ(fTold, step.fTold);
		// A message left over would be handled in the next step's pass and spoil its count.
		EXPECT_EQ(CountMainTaskResourceMessages(), 0);
	}

	// Closed, the application listens no more.
	fOpened.reset();
	// The notice is sent by hand, since the container went with the application; with the listener
	// gone it must not queue a message.
	NotifyResourceListeners(kSettings, 0, kResActionDataReplaced);
	EXPECT_EQ(CountMainTaskResourceMessages(), 0);
}

TEST_F(StoredSettings, ARemoteApplicationFollowsNoStore)
{
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VQzDatabase_application_impl remote(parameters.Get(), false, true);
	VQzDatabase::SetHostDatabase(&remote);
	remote.GetSettingsLevels().ConnectSettingsChanged([this] { ++fTold; });
	// Called directly, as an opening would do it; for a remote application the call must leave the
	// levels not following the store.
	RegisterStoredSettingsListener(remote);
	EXPECT_FALSE(remote.GetSettingsLevels().FollowsStoredSettings());
	NotifyResourceListeners(kSettings, 0, kResActionDataReplaced);
	EXPECT_EQ(CountMainTaskResourceMessages(), 0) << "no listener was registered";
	// The pass runs although no message is queued, so that a notice arriving by another way would
	// still show in fTold.
	VQzScheduler::Get()->MainIdlePass(true, true);
	EXPECT_EQ(fTold, 0);
}

} // namespace
