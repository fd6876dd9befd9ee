// A client's copy of its server's structure resources over a real connection: the designer's
// changes reach the other clients as pushed actions, nobody else changes the structure, a
// second opening receives only what changed, and resource requests whose sizes or numbers
// their bodies do not hold are refused with the next request still served.

#include "ServerFixture.h"

#include "network/client/VRemoteStructure.h"
#include "network/client/VSpecialFolderSync.h"
#include "network/client/WireFrames.h"
#include "network/server/VResourceRequestHandler.h"
#include "network/server/VSpecialFolderRequests.h"
#include "platform/base/VFile.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/VResourceAction.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/RemoteStructureOpening.h"
#include "network/client/ServerMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;
using nettest::ServerSession;

namespace {

constexpr ResType kTest = MakeOsType("TEST");
constexpr ResType kForm = MakeOsType("FORM");

std::string BytesOf(MemHandle inHandle)
{
	return inHandle ? std::string(*inHandle, size_t(GetMemHandleSize(inHandle))) : std::string("<null>");
}

int16_t AddTo(CPseudoResContainer* inContainer, ResType inType, sLONG inID, const std::string& inBytes, const char* inName = "")
{
	VResourceInfo info{ VString(inName), VTime::Now() };
	return inContainer->AddResourceData(inBytes.data(), sLONG(inBytes.size()), inType, inID, &info, nullptr, false);
}

bool WaitUntil(const std::function<bool()>& inDone)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!inDone()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

class ListeningDatabase : public VQzDatabase {
public:
	ListeningDatabase()
		: VQzDatabase(nullptr)
	{}
};

// One client: its own manager and cache folder.
struct Client {
	CPseudoResManager fManager;
	std::unique_ptr<VRemoteStructure> fStructure;
	CPseudoResClientServer* Container() const { return fStructure->GetContainer(); }
	VResourceFolderNotificationManager_Remote& Notifications() const { return *fStructure->GetResourceFolderNotificationManager(); }
	uint64_t Updates() const { return Notifications().GetUpdateTask().GetUpdateCount(); }
	// Idle turns until the update task has finished inCount updates and been taken back.
	bool IdleUntilUpdated(uint64_t inCount) const
	{
		return WaitUntil([&] {
			(void)fStructure->Idle();
			return Updates() >= inCount && Notifications().GetUpdateTask().GetState() == VResourceFolderUpdateTask::kIdle;
		});
	}
};

class RemoteResources : public ServerSession {
protected:
	void SetUp() override
	{
		ServerSession::SetUp();
		VRefPtr<VFile> file(new VFile(VString(fFolder.Path("Server.QzB").c_str())), false);
		fStore = fServerManager.CreateDBContainer(file.Get(), 0, 0, false);
		ASSERT_NE(fStore, nullptr);
		ASSERT_EQ(AddTo(fStore, kTest, 1, "one", "first"), 0);
		ASSERT_EQ(AddTo(fStore, kTest, 2, "two", "second"), 0);
		ASSERT_EQ(AddTo(fStore, kForm, 1, "form"), 0);
		fServer->SetResourceStore(fStore);
		// A server without a Resources folder: its clients copy an empty one.
		fFolders.SetFolder(kFolderKindResources, fFolder.Path("Resources"));
		fFolders.SetFolder(kFolderKindResourcesCache, fFolder.Path("Resources/Cache"));
		fServer->SetSpecialFolders(&fFolders);
	}
	void TearDown() override
	{
		fServer->Stop();
		fServer->SetResourceStore(nullptr);
		fServer->SetSpecialFolders(nullptr);
		if (fStore)
			fStore->CloseAndDelete(true);
		ServerSession::TearDown();
	}

	// Opened in a cache folder of the client's name.
	int16_t Open(Client& ioClient, const char* inUser, const char* inPassword, const char* inCache)
	{
		::setenv("XDG_CACHE_HOME", fFolder.Path(inCache).c_str(), 1);
		VRemoteStructureOptions options;
		options.fLogin = Login(inUser, inPassword);
		options.fDatabaseName = "Shop";
		return VRemoteStructure::Open(options, ioClient.fManager, ioClient.fStructure);
	}

	// The raw reply to a request on the client's connection: its status and body.
	static int16_t Ask(Client& inClient, int16_t inCode, const std::vector<uBYTE>& inBody, std::string* outReply = nullptr)
	{
		VQzClientRequest request(inClient.fStructure->GetSession().GetConnection(), inCode, false, false);
		if (!inBody.empty())
			(void)request.GetOutputStream()->PutData(inBody.data(), inBody.size());
		(void)request.SendRequest();
		if (outReply) {
			auto* reply = static_cast<VPtrStream*>(request.GetReplyStream());
			*outReply = std::string(static_cast<const char*>(reply->GetDataPtr()), reply->GetDataSize());
		}
		return request.GetErrorCode();
	}

	CPseudoResManager fServerManager;
	CPseudoResDBQz* fStore = nullptr;
	VSpecialFolders fFolders;
};

std::vector<uBYTE> Body(std::initializer_list<std::pair<const void*, size_t>> inParts)
{
	std::vector<uBYTE> body;
	for (auto [data, size] : inParts)
		body.insert(body.end(), static_cast<const uBYTE*>(data), static_cast<const uBYTE*>(data) + size);
	return body;
}

} // namespace

// Each change of the designer's lands on the server, in the designer's copy with the
// server's stamp, and in the other client's copy through the pushed action.
TEST_F(RemoteResources, TheDesignersChangesReachTheOtherClients)
{
	Client ann;
	Client bob;
	ASSERT_EQ(Open(ann, "ann", "secret", "cache-ann"), 0);
	ASSERT_EQ(Open(bob, "bob", "other", "cache-bob"), 0);
	EXPECT_EQ(ann.fStructure->GetCacheFolder().parent_path(), std::filesystem::path(fFolder.Path("cache-ann")) / "qz" / "ClientLocal");
	EXPECT_EQ(bob.Container()->GetCurrentStamp(), fStore->GetCurrentStamp());
	int16_t err = 0;
	ASSERT_EQ(BytesOf(bob.Container()->GetResource(kTest, 1, &err)), "one");

	const struct {
		const char* fWhat;
		std::function<int16_t(CPseudoResContainer*)> fChange;
		ResType fType;
		sLONG fID;
		std::string fBytes; // as the other client then reads it
		const char* fName;
	} changes[] = {
		{ "new bytes", [](CPseudoResContainer* c) { return c->SetResourceData(kTest, 1, "uno", 3, nullptr); }, kTest, 1, "uno", "first" },
		{ "a new resource", [](CPseudoResContainer* c) { return AddTo(c, kTest, 3, "three", "third"); }, kTest, 3, "three", "third" },
		{ "a new name", [](CPseudoResContainer* c) { return c->SetResourceName(kTest, 2, VString("deux")); }, kTest, 2, "two", "deux" },
		{ "a removal", [](CPseudoResContainer* c) { return c->RemoveResource(kTest, 2); }, kTest, 2, "<null>", "" },
		{ "a type removed", [](CPseudoResContainer* c) { return c->RemoveResourcesOfType(kForm); }, kForm, 1, "<null>", "" },
	};
	for (const auto& change : changes) {
		uint64_t applied = bob.fStructure->GetAppliedActionCount();
		ASSERT_EQ(change.fChange(ann.Container()), 0) << change.fWhat;
		EXPECT_EQ(ann.Container()->GetCurrentStamp(), fStore->GetCurrentStamp()) << change.fWhat;
		ASSERT_TRUE(WaitUntil([&] { return bob.fStructure->GetAppliedActionCount() > applied; })) << change.fWhat;
		EXPECT_EQ(bob.Container()->GetCurrentStamp(), fStore->GetCurrentStamp()) << change.fWhat;
		EXPECT_EQ(BytesOf(bob.Container()->GetResource(change.fType, change.fID, &err)), change.fBytes) << change.fWhat;
		VString name;
		(void)bob.Container()->GetResourceName(change.fType, change.fID, name);
		EXPECT_EQ(name.ToUTF8(), change.fName) << change.fWhat;
		EXPECT_EQ(BytesOf(fStore->GetResource(change.fType, change.fID, &err)), change.fBytes) << change.fWhat;
	}
	EXPECT_EQ(ann.fStructure->GetAppliedActionCount(), 0u) << "the designer is not told of its own changes";
}

// Any other user's change is refused with -9991 and leaves the server's store as it was.
TEST_F(RemoteResources, OnlyTheDesignerChangesTheStructure)
{
	Client bob;
	ASSERT_EQ(Open(bob, "bob", "other", "cache-bob"), 0);
	sLONG stamp = fStore->GetCurrentStamp();
	const std::function<int16_t(CPseudoResContainer*)> changes[] = {
		[](CPseudoResContainer* c) { return c->SetResourceData(kTest, 1, "x", 1, nullptr); },
		[](CPseudoResContainer* c) { return AddTo(c, kTest, 9, "nine"); },
		[](CPseudoResContainer* c) { return c->SetResourceName(kTest, 1, VString("x")); },
		[](CPseudoResContainer* c) { return c->RemoveResource(kTest, 1); },
		[](CPseudoResContainer* c) { return c->RemoveResourcesOfType(kTest); },
	};
	for (const auto& change : changes)
		EXPECT_EQ(change(bob.Container()), kReplyAccessDenied);
	EXPECT_EQ(fStore->GetCurrentStamp(), stamp);
	int16_t err = 0;
	EXPECT_EQ(BytesOf(fStore->GetResource(kTest, 1, &err)), "one");
	EXPECT_FALSE(fStore->HasResource(kTest, 9));
	EXPECT_TRUE(bob.Container()->HasResource(kTest, 1)) << "the copy kept what the server kept";
	// The opening tells each user whether its copy is writable: the server's answer, once
	// logged in, is the designer's alone (bob's opening would otherwise write and fail).
	EXPECT_FALSE(bob.fStructure->GetServerAnswer().GetBoolOrDefault("is_structure_writable", true));
	Client ann;
	ASSERT_EQ(Open(ann, "ann", "secret", "cache-ann"), 0);
	EXPECT_TRUE(ann.fStructure->GetServerAnswer().GetBoolOrDefault("is_structure_writable", false));
	// Reads and unique ids stay open to every user.
	EXPECT_EQ(BytesOf(bob.Container()->GetResource(kTest, 2, &err)), "two");
	EXPECT_GT(bob.Container()->GetUniqueID(kTest, &err), 0);
	EXPECT_EQ(err, 0);
}

// A copy reopened is brought up to date by the changes alone: what it held and nobody changed
// is read from it; request 8 with the copy's stamp and marker answers a few bytes where the
// whole list of 300 resources takes several kilobytes.
TEST_F(RemoteResources, ASecondOpeningReceivesOnlyTheChanges)
{
	for (sLONG id = 100; id < 400; ++id)
		ASSERT_EQ(AddTo(fStore, kForm, id, "f"), 0);
	{
		Client ann;
		ASSERT_EQ(Open(ann, "ann", "secret", "cache-ann"), 0);
		int16_t err = 0;
		ASSERT_EQ(BytesOf(ann.Container()->GetResource(kTest, 2, &err)), "two");
	}
	ASSERT_EQ(fStore->RemoveResource(kTest, 1), 0);
	ASSERT_EQ(fStore->SetResourceData(kForm, 1, "changed", 7, nullptr), 0);

	Client ann;
	ASSERT_EQ(Open(ann, "ann", "secret", "cache-ann"), 0);
	EXPECT_EQ(ann.Container()->GetCurrentStamp(), fStore->GetCurrentStamp());
	EXPECT_FALSE(ann.Container()->HasResource(kTest, 1));
	uint64_t before = fServer->GetRequestCount();
	int16_t err = 0;
	EXPECT_EQ(BytesOf(ann.Container()->GetResource(kTest, 2, &err)), "two");
	EXPECT_EQ(fServer->GetRequestCount(), before) << "unchanged: read from the copy";
	EXPECT_EQ(BytesOf(ann.Container()->GetResource(kForm, 1, &err)), "changed");
	EXPECT_EQ(fServer->GetRequestCount(), before + 1) << "changed: fetched once";

	int16_t number = 1;
	sLONG stamp = ann.Container()->GetCurrentStamp() - 1;
	sLONG8 marker = ann.Container()->GetCache()->GetServerMarker();
	sLONG none = 0;
	sLONG8 noMarker = 0;
	std::string changes;
	std::string whole;
	ASSERT_EQ(Ask(ann, kResRequestSynchronize, Body({ { &number, 2 }, { &stamp, 4 }, { &marker, 8 } }), &changes), 0);
	ASSERT_EQ(Ask(ann, kResRequestSynchronize, Body({ { &number, 2 }, { &none, 4 }, { &noMarker, 8 } }), &whole), 0);
	EXPECT_LT(changes.size(), 100u);
	EXPECT_EQ(changes[12], 1) << "valid";
	EXPECT_GT(whole.size(), 300u * 12);
	EXPECT_EQ(whole[12], 0) << "a copy of nothing is rebuilt";
}

// Sizes, numbers and lengths come from the peer: each that its body does not hold is refused,
// nothing is stored, and the connection serves the next request.
TEST_F(RemoteResources, MalformedResourceRequestsAreRefused)
{
	Client ann;
	ASSERT_EQ(Open(ann, "ann", "secret", "cache-ann"), 0);
	sLONG stamp = fStore->GetCurrentStamp();
	int16_t number = 1;
	int16_t wrongNumber = 2;
	sLONG type = sLONG(kTest);
	sLONG id = 50;
	VPtrStream info;
	ASSERT_EQ(info.OpenWriting(), VE_OK);
	(void)info.PutValue(VString("n"), false);
	(void)info.PutValue(VTime(), false);
	ASSERT_EQ(info.CloseWriting(), VE_OK);
	std::pair<const void*, size_t> infoPart{ info.GetDataPtr(), info.GetDataSize() };
	sLONG pastTheBody = 1 << 30;
	sLONG negative = -4;
	sLONG four = 4;
	const struct {
		const char* fWhat;
		int16_t fCode;
		std::vector<uBYTE> fBody;
	} requests[] = {
		{ "size past the body", kResRequestAdd, Body({ { &number, 2 }, { &type, 4 }, { &id, 4 }, infoPart, { &pastTheBody, 4 }, { "abcd", 4 } }) },
		{ "negative size", kResRequestAdd, Body({ { &number, 2 }, { &type, 4 }, { &id, 4 }, infoPart, { &negative, 4 } }) },
		{ "size short of the body", kResRequestAdd, Body({ { &number, 2 }, { &type, 4 }, { &id, 4 }, infoPart, { &four, 4 }, { "abcdefgh", 8 } }) },
		{ "another container", kResRequestAdd, Body({ { &wrongNumber, 2 }, { &type, 4 }, { &id, 4 }, infoPart, { &four, 4 }, { "abcd", 4 } }) },
		{ "a cut name", kResRequestSetName, Body({ { &number, 2 }, { &type, 4 }, { &id, 4 }, { &pastTheBody, 4 } }) },
		{ "no id", kResRequestFetch, Body({ { &number, 2 }, { &type, 4 } }) },
		{ "no marker", kResRequestSynchronize, Body({ { &number, 2 }, { &stamp, 4 } }) },
	};
	for (const auto& request : requests) {
		EXPECT_NE(Ask(ann, request.fCode, request.fBody), 0) << request.fWhat;
		EXPECT_EQ(Ask(ann, kRequestNoOperation, {}), 0) << "served after " << request.fWhat;
	}
	EXPECT_EQ(fStore->GetCurrentStamp(), stamp);
	EXPECT_FALSE(fStore->HasResource(kTest, 50));
}

// A file put into the server's Resources folder and told of (request 90) reaches the other
// client's copy at its next idle turn, and the client that told too; nothing happens to a
// client's copy before its own turn.
TEST_F(RemoteResources, AFolderChangeToldReachesEveryCopyWhenIdle)
{
	// The notices come through each client's database, which outlives its structure.
	ListeningDatabase annDatabase;
	ListeningDatabase bobDatabase;
	Client ann;
	Client bob;
	ASSERT_EQ(Open(ann, "ann", "secret", "cache-ann"), 0);
	ASSERT_EQ(Open(bob, "bob", "other", "cache-bob"), 0);
	ann.fStructure->StartListening(&annDatabase);
	bob.fStructure->StartListening(&bobDatabase);
	std::string local = fFolder.Path("new.txt");
	{
		std::ofstream file(local);
		file << "fresh";
	}
	ASSERT_EQ(UploadFile(ann.fStructure->GetSession(), kFolderKindResources, "Texts/new.txt", local, 4), VE_OK);
	ASSERT_EQ(ann.Notifications().NotifyServer(true), VE_OK);
	for (Client* client : { &bob, &ann }) {
		ASSERT_TRUE(WaitUntil([&] { return client->Notifications().GetPendingChangeCount() > 0; }));
		std::filesystem::path copy = client->fStructure->GetResourcesFolder() / "Texts" / "new.txt";
		EXPECT_FALSE(std::filesystem::exists(copy)) << "not on the receiving thread";
		ASSERT_TRUE(client->IdleUntilUpdated(1));
		EXPECT_EQ(client->Updates(), 1u);
		EXPECT_EQ(client->Notifications().GetPendingChangeCount(), 0u);
		std::ifstream file(copy);
		EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), "fresh");
	}
	for (int turn = 0; turn < 3; ++turn)
		ASSERT_EQ(bob.fStructure->Idle(), 0);
	EXPECT_EQ(bob.Updates(), 1u) << "nothing pending: no synchronisation";
}

// A copied folder that cannot be made beside the structure's copy (a file holds its name)
// fails the opening, and the failure names the folder.
TEST_F(RemoteResources, AFolderThatCannotBeCopiedIsNamed)
{
	::setenv("XDG_CACHE_HOME", fFolder.Path("cache-blocked").c_str(), 1);
	VRemoteStructureOptions options;
	options.fLogin = Login("ann", "secret");
	options.fDatabaseName = "Shop";
	const std::filesystem::path cache = RetainClientCacheFolder("Shop", options.fLogin.fAddress, false);
	ASSERT_FALSE(cache.empty());
	std::ofstream(cache / "Plugins") << "not a folder";
	Client ann;
	std::string folder;
	EXPECT_NE(VRemoteStructure::Open(options, ann.fManager, ann.fStructure, &folder), 0);
	EXPECT_EQ(folder, "Plugins");
	EXPECT_EQ(ann.fStructure, nullptr);
	EXPECT_EQ(GetSpecialFolderName(kFolderKindWindowsExtensions), "WinQzX");
	EXPECT_EQ(GetSpecialFolderName(kFolderKindProgramComponentsCache), "Components");
	EXPECT_EQ(GetSpecialFolderName(kFolderKindForms), "Forms");
	EXPECT_EQ(GetSpecialFolderName(15), "");
}

namespace {

VValueBag BagOfKind(const char* inKind)
{
	VValueBag bag;
	bag.SetString("kind", VString(inKind));
	return bag;
}

// The stamp of the next box the client will execute.
uint32_t NextStamp(VServerMessageBoxObserver& inObserver)
{
	return inObserver.WaitForStamp(0, 0) ? inObserver.GetExecutedStamp() + 1 : 0;
}

} // namespace

// The bags the structure does not handle itself go to the database's signals by their kind,
// those that came before it listened first and in order; "res_folder_change" of the Resources
// folder counts for the next Idle, which then tells "res_folder_updated" once.
TEST_F(RemoteResources, PushedBagsGoToTheDatabasesSignalsByTheirKind)
{
	ListeningDatabase database;
	Client bob;
	ASSERT_EQ(Open(bob, "bob", "other", "cache-bob"), 0);
	std::vector<std::string> heard;
	std::mutex heardMutex;
	for (const char* name : { "custom_kind", "server_shutdown", "res_folder_updated" }) {
		database.AddNamedSignal(VString(name));
		database.FindNamedSignal(VString(name))->Connect(&heard, nullptr, [&, name](VQzDatabase* inDatabase, const VRefPtr<VValueBag>& inBag) {
			EXPECT_EQ(inDatabase, &database);
			std::lock_guard<std::mutex> lock(heardMutex);
			heard.push_back(std::string(name) + ":" + inBag->GetStringOrDefault("message", VString()).ToUTF8());
		});
	}
	auto heardNow = [&] {
		std::lock_guard<std::mutex> lock(heardMutex);
		return heard;
	};
	VServerMessageBoxObserver& observer = bob.fStructure->GetSession().GetObserver();
	uint32_t stamp = NextStamp(observer);
	auto push = [&](VValueBag inBag, const char* inMessage) {
		inBag.SetString("message", VString(inMessage));
		fServer->BroadcastBag(inBag);
		ASSERT_TRUE(observer.WaitForStamp(stamp++, 10000)) << inMessage;
	};

	push(BagOfKind("custom_kind"), "early");
	VResourceFolderChangeNotification change(kFolderKindResources, 0, 1);
	VValueBag changeBag;
	change.ToBag(changeBag);
	push(changeBag, "");
	EXPECT_TRUE(heardNow().empty()) << "no database yet";
	bob.fStructure->StartListening(&database);
	EXPECT_EQ(heardNow(), std::vector<std::string>{ "custom_kind:early" });
	EXPECT_EQ(bob.Notifications().GetPendingChangeCount(), 1u) << "the change kept for the database counts";

	push(BagOfKind("server_shutdown"), "bye");
	push(BagOfKind("unknown_kind"), "nobody");
	push(BagOfKind("server_message"), "shown, not dispatched");
	EXPECT_EQ(heardNow(), (std::vector<std::string>{ "custom_kind:early", "server_shutdown:bye" }));

	ASSERT_TRUE(bob.IdleUntilUpdated(1));
	EXPECT_EQ(heardNow().back(), "res_folder_updated:");
	for (int turn = 0; turn < 3; ++turn)
		ASSERT_EQ(bob.fStructure->Idle(), 0);
	std::vector<std::string> updates = heardNow();
	EXPECT_EQ(std::count(updates.begin(), updates.end(), "res_folder_updated:"), 1) << "nothing pending, nothing updated";

	// "res_folder_forcesync" updates the copy with no change told.
	VRefPtr<VValueBag> force(new VValueBag, false);
	force->SetString("kind", VString("res_folder_forcesync"));
	database.DispatchNotificationBag(force.Get());
	ASSERT_TRUE(bob.IdleUntilUpdated(2));

	// Once it stops listening nothing reaches the database.
	bob.fStructure->StopListening();
	EXPECT_EQ(bob.fStructure->GetResourceFolderNotificationManager(), nullptr);
	push(BagOfKind("custom_kind"), "late");
	EXPECT_EQ(heardNow().size(), 4u);
}

namespace {

// What the opening hands the application database: the structure's session.
class StructureSession : public IRemoteStructureSession {
public:
	explicit StructureSession(VRemoteStructure& inStructure)
		: fStructure(inStructure)
	{}
	void Idle() override { (void)fStructure.Idle(); }
	int16_t NotifyResourcesFolderChanged(bool) override { return -1; }
	int16_t ReadResourcesFile(const std::string&, std::string&) override { return -1; }
	int16_t WriteResourcesFile(const std::string&, const std::string&) override { return -1; }
	void AttachDatabase(VQzDatabase* inDatabase) override { fStructure.StartListening(inDatabase); }
	VUUID GetClientUUID() const override { return fStructure.GetSession().GetClientUUID(); }
	sLONG8 GetServerTimeDifference() const override { return fStructure.GetServerTimeDifference(); }
	VError SendSessionBag(VValueBag& ioBag, bool inAddUser) override { return fStructure.SendSessionBag(ioBag, inAddUser); }

private:
	VRemoteStructure& fStructure;
};

} // namespace

// "monitor_DoOnRemote" of kind 1 has the application database ask the server (request 91,
// with this client's UUID) to shut down once its users have left; another kind, or no
// database, does nothing.
TEST_F(RemoteResources, TheMonitorsRemoteActionAsksTheServerToGoOn)
{
	VQzDatabase_application_impl application(nullptr, false, true);
	Client bob;
	ASSERT_EQ(Open(bob, "bob", "other", "cache-bob"), 0);
	VServerMessageBoxObserver& observer = bob.fStructure->GetSession().GetObserver();
	uint32_t stamp = NextStamp(observer);
	auto push = [&](sLONG inMessageKind) {
		VValueBag bag = BagOfKind("monitor_DoOnRemote");
		bag.SetLong("monitor_MessageKind", inMessageKind);
		fServer->BroadcastBag(bag);
		ASSERT_TRUE(observer.WaitForStamp(stamp++, 10000));
	};
	push(1);
	application.AdoptRemoteSession(std::make_unique<StructureSession>(*bob.fStructure), nullptr);
	push(2);
	// A box counts as executed once its request 91 was answered, and the server stops
	// listening before it answers: when push returns, what the box asked has been done.
	auto listening = [this] { return nlohmann::json::parse(fServer->GetStatusJSON())["listening"].get<bool>(); };
	EXPECT_TRUE(listening()) << "kind 2, and kind 1 before a database";
	push(1);
	EXPECT_FALSE(listening()) << "the shutdown asked stops the listening";
	bob.fStructure->StopListening();
}
