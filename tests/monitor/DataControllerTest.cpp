/*
 * Drives the monitor's data controllers with hand-picked times and checks what they stamp,
 * serialize, mirror and refuse. A server controller is ticked with UpdateAt, its changes since a
 * version are written to a byte buffer, and a remote controller reads that buffer, so both ends of
 * the update stream run in one process without a network. Versions link the two: a client reads
 * from 0 first, and afterwards asks for changes since the version it last reached. The later tests
 * feed single values with chosen readings, temporary files or forged records. Controllers are
 * built anew in each test, so versions and IDs do not carry over between tests.
 */
#include "MonitorTestSupport.h"

#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VMachineValueControllers.h"
#include "monitor/data/VObjectController.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/model/MonitorErrors.h"
#include "monitor/model/VQzMonitor.h"
#include "network/users/VQzServerUser.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace ulmo;
using namespace monitor_test;

namespace {

using Controller = VRefPtr<VQzServerDataController>;

Controller MakeController(bool inRemote)
{
	// Passing false makes the smart pointer take over the reference that new created; true would
	// add one that nobody gives back.
	Controller controller(new VQzServerDataController, false);
	EXPECT_TRUE(controller->Init(inRemote));
	return controller;
}

// Returns the packet that takes a client from version inSince to the server's present one; with
// inSince 0 it is the full snapshot. A write error fails the test here, so callers only have to
// check the reading side.
Bytes WriteUpdate(const Controller& inServer, sLONG8 inSince, sLONG inHistoryBound = 0)
{
	return WriteBytes([&](VStream& ioStream) { EXPECT_EQ(inServer->WriteUpdate(&ioStream, inSince, inHistoryBound), VE_OK); });
}

// Hands the reader's error back instead of checking it, because some callers expect a refusal.
VError ReadUpdate(const Controller& inClient, const Bytes& inBytes)
{
	return ReadBytes(inBytes, [&](VStream& ioStream) { return inClient->ReadUpdate(&ioStream); });
}

// Lists the message texts in array order. An entry without a message value yields "?", so it shows
// up in a comparison instead of shortening the list.
std::vector<std::string> ConsoleTexts(VQzServerDataController& inController)
{
	std::vector<std::string> texts;
	for (VObjectController* entry : inController.GetConsoleArray()->GetObjects()) {
		VRefPtr<VValueController> message(entry->FindValueByKind(VValueController_ConsoleProxy::kKindMessage), false);
		VString text;
		texts.push_back(message ? message->GetString(text).ToUTF8() : "?");
	}
	return texts;
}

// Reads a name and a number from each line and skips the unit that follows. A line "MemTotal:
// 16384 kB" gives 16384 * 1024 = 16777216 bytes. The result is 0 if the file cannot be opened or
// the line is not reached.
sLONG8 MemTotalFromProc()
{
	std::ifstream in("/proc/meminfo");
	std::string key;
	sLONG8 kib = 0;
	while (in >> key >> kib) {
		if (key == "MemTotal:")
			return kib * 1024;
		in.ignore(256, '\n');
	}
	return 0;
}

} // namespace

TEST(ServerDataController, InitMakesTheCatalogueOnceAndOnlyOnTheServer)
{
	Controller server = MakeController(false);
	size_t values = server->GetValues().size();
	EXPECT_GE(values, 10u);
	// A second Init succeeds but adds nothing, so the count of values has to stay the same.
	EXPECT_TRUE(server->Init(false));
	EXPECT_EQ(server->GetValues().size(), values);
	VRefPtr<VValueController> memory(server->FindValueByKind(VValueController_Memory::kKindPhysical), false);
	ASSERT_NE(memory.Get(), nullptr);
	EXPECT_EQ(memory->GetName().ToUTF8(), "_Moni_C_MemoryTable");
	EXPECT_EQ(memory->GetFlagKey().ToUTF8(), "Moni_X_MemoryTable_U");
	EXPECT_TRUE(memory->IsHistoryEnabled());

	// A remote controller starts without values, since they come with the first update it reads.
	// Its console array object already exists, but looking it up by ID finds nothing yet.
	Controller remote = MakeController(true);
	EXPECT_TRUE(remote->GetValues().empty());
	EXPECT_NE(remote->GetConsoleArray(), nullptr);
	VRefPtr<VObjectsArrayController> console(remote->FindArrayRetained(remote->GetConsoleArray()->GetID()), false);
	EXPECT_EQ(console.Get(), nullptr);
}

TEST(ServerDataController, TicksStampChangesWithOneVersionEntryPerValue)
{
	Controller server = MakeController(false);
	// The version counts ticks that changed something, not time or calls: the ticks at 10, 600 and
	// 1200 give versions 1, 2 and 3, while the one at 11 leaves both the version and the last
	// change time alone.
	server->UpdateAt(10);
	EXPECT_EQ(server->GetVersion(), 1);
	EXPECT_EQ(server->GetLastChangeElapsed(), 10u);
	size_t entries = server->CountValueVersions();
	// The values that sample once or on a period have nothing new 1 ms later.
	server->UpdateAt(11);
	EXPECT_EQ(server->GetVersion(), 1);
	EXPECT_EQ(server->GetLastChangeElapsed(), 10u);
	// The local time changes at every sample: one entry, at the newest version.
	VRefPtr<VValueController> time(server->FindValueByKind(VValueController_LocalTime::kKind), false);
	server->UpdateAt(600);
	server->UpdateAt(1200);
	EXPECT_EQ(server->GetVersion(), 3);
	EXPECT_EQ(server->GetValueVersion(time->GetID()), 3);
	EXPECT_EQ(server->CountValueVersions(), entries);
	// Changes since a version: the standalone values changed at it or later.
	std::vector<sLONG> ids;
	server->CollectChangesSince(3, ids, nullptr);
	EXPECT_NE(std::find(ids.begin(), ids.end(), time->GetID()), ids.end());
	// Here the bound is exclusive, unlike in CollectChangesSince: asking from 3 when the version
	// is 3 gives an empty list, and asking from 2 gives what was stamped 3. The list filled this
	// way has to go back through ReleaseValueList.
	std::vector<VValueController*> changed;
	EXPECT_EQ(server->GetChangedValuesSince(3, changed), 3);
	EXPECT_TRUE(changed.empty());
	EXPECT_EQ(server->GetChangedValuesSince(2, changed), 3);
	EXPECT_FALSE(changed.empty());
	VQzServerDataController::ReleaseValueList(changed);
}

TEST(ServerDataController, CompactionForgetsWhatEveryClientHasSeen)
{
	Controller server = MakeController(false);
	VObjectsArrayController_Console* console = server->GetConsoleArray();
	console->AddMessage(1, VString("a"));
	server->UpdateAt(10);
	VObjectController* entry = console->GetObjects().front();
	// The ID is copied before the tick that takes the ended entry out, because the raw pointer
	// holds no reference of its own and the removal is looked up by ID afterwards.
	sLONG id = entry->GetID();
	entry->SetEnded(true);
	server->UpdateAt(20);
	EXPECT_FALSE(server->GetRemovedKeys(id).empty());
	EXPECT_TRUE(server->GetRemovedKeys(424242).empty());
	// A bound at or below the last one does nothing.
	server->SetCompactionBound(0);
	server->Compact();
	EXPECT_FALSE(server->GetRemovedKeys(id).empty());
	// The entry was added in version 1 and removed in version 2. A bound at the current version
	// covers both, so Compact drops the two records, and even a query from 0 then names neither an
	// addition nor a removal.
	server->SetCompactionBound(server->GetVersion());
	server->Compact();
	EXPECT_TRUE(server->GetRemovedKeys(id).empty());
	IDToVersionMap added, removed;
	server->CollectObjectChangesSince(0, added, removed);
	EXPECT_TRUE(added.empty());
	EXPECT_TRUE(removed.empty());
}

TEST(ServerDataController, TheChangesSinceAVersionNameEachValueOnceWithItsObjectBeforeAndAfterACompaction)
{
	Controller server = MakeController(false);
	VObjectsArrayController_Console* console = server->GetConsoleArray();
	console->AddMessage(1, VString("a"));
	server->UpdateAt(10);
	console->AddMessage(1, VString("b"));
	server->UpdateAt(20);
	VObjectController* second = console->GetObjects().back();
	std::vector<VValueController*> values;
	second->GetValues(values, false);
	ASSERT_FALSE(values.empty());
	// Returns the value IDs first and the IDs of the objects owning changed values second, so that
	// the same question can be put before and after the compaction.
	const auto collect = [&](sLONG8 inSince) {
		std::pair<std::vector<sLONG>, std::vector<sLONG>> changes;
		server->CollectChangesSince(inSince, changes.first, &changes.second);
		return changes;
	};
	// Message "a" was stamped 1 and "b" 2. For objects only later changes count, so asking from 1
	// names the entry of "b" alone.
	const auto before = collect(1);
	EXPECT_EQ(std::set<sLONG>(before.first.begin(), before.first.end()).size(), before.first.size()) << "each value once";
	EXPECT_EQ(before.second, std::vector<sLONG>{ second->GetID() }) << "the object whose values changed after the version";
	for (VValueController* value : values)
		EXPECT_NE(std::find(before.first.begin(), before.first.end(), value->GetID()), before.first.end());
	// Compacted past the version: a client that asks from before the bound is answered by the
	// objects themselves.
	server->SetCompactionBound(server->GetVersion());
	server->Compact();
	// Version 1 now lies below the bound of 2, yet the answer must still name the same object and
	// all its values, or a slow client would miss changes.
	const auto after = collect(1);
	EXPECT_EQ(after.second, before.second);
	for (VValueController* value : values)
		EXPECT_NE(std::find(after.first.begin(), after.first.end(), value->GetID()), after.first.end());
	EXPECT_TRUE(collect(server->GetVersion()).second.empty());
}

TEST(ServerDataController, TheWantedFlagsOutliveTheirSwitchingOff)
{
	Controller server = MakeController(false);
	EXPECT_FALSE(server->IsUsersWanted());
	server->SetUsersWanted(true);
	EXPECT_TRUE(server->IsUsersWanted());
	server->SetUsersWanted(false);
	EXPECT_TRUE(server->IsUsersWanted()); // for ten more seconds
	// The two wanted flags are independent: asking for users does not switch on processes.
	EXPECT_FALSE(server->IsProcessesWanted());
}

TEST(ServerDataController, ARemoteMonitorMirrorsTheServerThroughUpdates)
{
	Controller server = MakeController(false);
	server->GetConsoleArray()->AddMessage(1, VString("started"));
	server->UpdateAt(100);
	Controller client = MakeController(true);
	// Since version 0 is asked for, the packet carries the whole catalogue, from which the empty
	// client builds its values and console entries.
	Bytes full = WriteUpdate(server, 0);
	ASSERT_EQ(ReadUpdate(client, full), VE_OK);
	EXPECT_EQ(client->GetVersion(), server->GetVersion());
	EXPECT_EQ(client->GetValues().size(), server->GetValues().size());
	EXPECT_EQ(ConsoleTexts(*client), (std::vector<std::string>{ "started" }));
	VRefPtr<VValueController> host(client->FindValueByKind(VValueController_MachineInfoProxy::kKindHostName), false);
	VString hostName, expected;
	VSystem::GetHostName(expected);
	EXPECT_EQ(host->GetString(hostName).ToUTF8(), expected.ToUTF8());

	// A tick where only the local time changed; the next poll, with nothing new, is far
	// smaller than the snapshot.
	server->UpdateAt(700);
	ASSERT_EQ(ReadUpdate(client, WriteUpdate(server, client->GetVersion())), VE_OK);
	EXPECT_EQ(client->GetVersion(), 2);
	// The client's own last change time goes along as the history bound. The idle packet must stay
	// under a tenth of the snapshot: with a snapshot of 2000 bytes, 199 would pass and 200 would
	// not.
	Bytes idle = WriteUpdate(server, client->GetVersion(), sLONG(client->GetLastChangeElapsed()));
	EXPECT_LT(idle.size() * 10, full.size());
	ASSERT_EQ(ReadUpdate(client, idle), VE_OK);

	// New and ended entries travel as additions and removals.
	sLONG8 seen = client->GetVersion();
	server->GetConsoleArray()->AddMessage(2, VString("warning"));
	// New messages go to the end, so front() is still "started". One tick then carries both an
	// addition and a removal, and the mirror has to end up with "warning" alone.
	server->GetConsoleArray()->GetObjects().front()->SetEnded(true);
	server->UpdateAt(1400);
	ASSERT_EQ(ReadUpdate(client, WriteUpdate(server, seen)), VE_OK);
	EXPECT_EQ(ConsoleTexts(*client), (std::vector<std::string>{ "warning" }));
	EXPECT_EQ(client->GetVersion(), server->GetVersion());
	// The local time's new figure arrived with it.
	VRefPtr<VValueController> serverTime(server->FindValueByKind(VValueController_LocalTime::kKind), false);
	VRefPtr<VValueController> clientTime(client->FindValueByKind(VValueController_LocalTime::kKind), false);
	EXPECT_EQ(clientTime->GetLong(), serverTime->GetLong());

	// The mirror keeps each value once, at the version it last changed, however many
	// packets brought it.
	const size_t entries = client->CountValueVersions();
	// Six more ticks, at 2000, 2600 and so on up to 5000, each sent as its own packet from the
	// version the client had just reached. A mirror that added an entry per packet instead of
	// restamping the old one would grow here.
	for (uLONG at = 2000; at <= 5000; at += 600) {
		const sLONG8 before = client->GetVersion();
		server->UpdateAt(at);
		ASSERT_EQ(ReadUpdate(client, WriteUpdate(server, before)), VE_OK);
	}
	EXPECT_EQ(client->CountValueVersions(), entries);
	EXPECT_EQ(client->GetValueVersion(clientTime->GetID()), server->GetValueVersion(serverTime->GetID()));
}

TEST(ServerDataController, AMirrorReportsTheObjectValuesAnUpdateChanged)
{
	// Declared before the controllers, so it is destroyed after them; the server controller is
	// given its address in Init.
	VQzServerUserManager users;
	Controller server(new VQzServerDataController, false);
	ASSERT_TRUE(server->Init(false, &users));
	// The user is added and the users flag raised before the first tick, because front() on the
	// users array further down needs an entry to be there.
	server->SetUsersWanted(true);
	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID(true), "peer-a", "127.0.0.1", "ann-laptop", 0);
	ann->OpenSession("ann", 1, "task");
	server->UpdateAt(100);
	Controller client = MakeController(true);
	ASSERT_EQ(ReadUpdate(client, WriteUpdate(server, 0)), VE_OK);
	const sLONG8 seen = client->GetVersion();

	// The user's processor time moves on the server; the mirror's next update reports it.
	VRefPtr<VObjectController> user(server->GetUsersArray()->GetObjects().front(), true);
	VRefPtr<VValueController> cpu(user->FindValueByKind(VValueController_UserProxy::kKindProcessorTime), false);
	// The figure is changed and the refresh requested before UpdateAt, so that the change belongs
	// to that tick and gets a version later than the one the client has seen.
	cpu->AddLong(7);
	cpu->RequestRefresh(false);
	server->UpdateAt(200);
	ASSERT_EQ(ReadUpdate(client, WriteUpdate(server, seen)), VE_OK);
	std::vector<VValueController*> changed;
	EXPECT_GT(client->GetChangedValuesSince(seen, changed), seen);
	std::vector<sLONG> kinds;
	// Values without an owner stand alone in the catalogue and are passed over. The kinds are
	// copied out before the list is released, since its pointers must not be used after that.
	for (VValueController* value : changed)
		if (value->GetOwner())
			kinds.push_back(value->GetKind());
	VQzServerDataController::ReleaseValueList(changed);
	EXPECT_NE(std::find(kinds.begin(), kinds.end(), sLONG(VValueController_UserProxy::kKindProcessorTime)), kinds.end()) << "the mirror reports what it read";
}

TEST(ServerDataController, TheReaderRefusesWhatItCannotResolveAndKeepsWhatItApplied)
{
	Controller server = MakeController(false);
	server->UpdateAt(100);
	Bytes full = WriteUpdate(server, 0);
	EXPECT_EQ(full.size() > 13, true);

	// Not initialized: the error value, nothing read.
	Controller idle(new VQzServerDataController, false);
	EXPECT_EQ(ReadUpdate(idle, full), VE_MONITOR_NOT_INITIALIZED);
	EXPECT_EQ(idle->GetVersion(), 0);
	// A null stream is reported as an error value on both sides, with a different code for writing
	// than for reading.
	EXPECT_EQ(server->WriteUpdate(nullptr, 0, 0), VE_STREAM_BAD_DATA);
	EXPECT_EQ(server->ReadUpdate(nullptr), VE_STREAM_NOT_OPENED);

	struct Case {
		const char* fName;
		size_t fAt;
		uBYTE fByte;
	};
	// Header: version 8, elapsed 4, form 1; then marker 4, count 4, the first value's kind.
	const Case cases[] = {
		{ "unknown form", 12, 9 },
		{ "wrong marker", 13, 5 },
		{ "unknown value kind", 18, 0x7E },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		// Every case starts from an unspoiled copy and an empty client, so a single byte is the
		// only difference from a packet that would be accepted. A refused packet must leave the
		// version at 0, so the client will ask for the whole snapshot again.
		Bytes forged = full;
		forged[test.fAt] = test.fByte;
		Controller client = MakeController(true);
		EXPECT_EQ(ReadUpdate(client, forged), VE_MONITOR_BAD_RECORD);
		EXPECT_EQ(client->GetVersion(), 0);
	}
	// A changes packet naming a value the reader does not have.
	Controller client = MakeController(true);
	// The packet holds changes since version 1, but this client never read the snapshot and has no
	// values to apply them to.
	server->UpdateAt(700);
	EXPECT_EQ(ReadUpdate(client, WriteUpdate(server, 1)), VE_MONITOR_BAD_RECORD);
	// Cut anywhere: an error, never a crash.
	for (size_t length = 0; length < full.size(); length += 7) {
		Controller cut = MakeController(true);
		Bytes shorter(full.begin(), full.begin() + std::ptrdiff_t(length));
		EXPECT_NE(ReadUpdate(cut, shorter), VE_OK) << length;
	}
}

TEST(ServerDataController, TheMemoryTableAddsUpToTheMachine)
{
	if (!VSystem::AllowedToGetSystemInfo())
		GTEST_SKIP() << "no /proc";
	Controller server = MakeController(false);
	server->UpdateAt(100);
	VRefPtr<VValueController> memory(server->FindValueByKind(VValueController_Memory::kKindPhysical), false);
	std::vector<Real> table;
	memory->GetRealList(table);
	ASSERT_EQ(table.size(), 3u);
	Real sum = table[0] + table[1] + table[2];
	// The tolerance is one percent of the total, so a machine with 8,000,000,000 bytes may be off
	// by 80,000,000. If the total could not be read it is 0, and so is the tolerance, which makes
	// a non-zero sum fail.
	Real total = Real(MemTotalFromProc());
	EXPECT_NEAR(sum, total, total * 0.01);
	EXPECT_GT(table[0], 0);
	EXPECT_EQ(memory->GetHistory().size(), 1u);
}

TEST(ProcessorsValue, AnApplicationShareAboveTheTotalBecomesTheTotal)
{
	struct Case {
		const char* fName;
		bool fAllowed, fRead;
		Real fTotal, fApplication;
		bool fChanged;
		Real fApplicationUse, fOtherUse;
		// The expected history point in percent; a negative number means that no point may be
		// recorded.
		float fPoint;
	};
	// The second share is the total less the application's: 0.5 and 0.2 give 0.2 and 0.3 with a
	// point at 50. When the application reports more than the total, 0.4 against 0.3, the total is
	// raised to 0.4, leaving 0 for the others and a point at 40. A failed or negative reading
	// reports no change; a forbidden one reports a change, yet records no point.
	const Case cases[] = {
		{ "share of the total", true, true, 0.5, 0.2, true, 0.2, 0.3, 50 },
		{ "share above the total", true, true, 0.3, 0.4, true, 0.4, 0.0, 40 },
		{ "failed reading keeps", true, false, 0.9, 0.9, false, 0.0, 0.0, -1 },
		{ "negative share keeps", true, true, 0.9, -1, false, 0.0, 0.0, -1 },
		{ "not allowed", false, false, 0, 0, true, 0.0, 0.0, -1 },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		VRefPtr<VValueController_Processors> value(new VValueController_Processors(VString("_Moni_C_ProcessorsTable")), false);
		value->EnableHistory(60000);
		EXPECT_EQ(value->TakeReading(1000, test.fAllowed, test.fRead, test.fTotal, test.fApplication), test.fChanged);
		std::vector<Real> shares;
		value->GetRealList(shares);
		EXPECT_DOUBLE_EQ(shares[0], test.fApplicationUse);
		// This share comes from a subtraction, so it is compared with a small tolerance and not
		// for equality.
		EXPECT_NEAR(shares[1], test.fOtherUse, 1e-12);
		if (test.fPoint < 0) {
			EXPECT_TRUE(value->GetHistory().empty());
		} else {
			// Stops the test if there is no point, because front() on an empty history is
			// undefined.
			ASSERT_EQ(value->GetHistory().size(), 1u);
			EXPECT_FLOAT_EQ(value->GetHistory().front().fValue, test.fPoint);
		}
	}
}

TEST(MonitorIDs, ServersCountUpClientsDownAndNeverMeet)
{
	using Side = VMonitorIDCounter::ESide;
	struct Case {
		const char* fName;
		std::vector<Side> fSides;
		std::vector<sLONG> fIDs;
	};
	// The number grows by one on every call whichever side asks, and the side decides the sign.
	// Once a remote call has been made the sign stays negative, even for a later local one: after
	// 1 to 5 come -6, -7 and then -8. So no number comes back with the other sign.
	const Case cases[] = {
		{ "no database", { Side::kNone, Side::kNone }, { 1, 2 } },
		{ "server", { Side::kLocal, Side::kLocal, Side::kLocal }, { 1, 2, 3 } },
		{ "client", { Side::kRemote, Side::kRemote }, { -1, -2 } },
		{ "local then remote", { Side::kLocal, Side::kLocal, Side::kLocal, Side::kLocal, Side::kLocal, Side::kRemote, Side::kRemote, Side::kLocal }, { 1, 2, 3, 4, 5, -6, -7, -8 } },
		{ "undecided then remote", { Side::kNone, Side::kNone, Side::kRemote }, { 1, 2, -3 } },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		// The counter remembers its side and its last number, so each case needs a fresh one.
		VMonitorIDCounter counter;
		std::vector<sLONG> ids;
		for (Side side : test.fSides)
			ids.push_back(counter.Next(side));
		EXPECT_EQ(ids, test.fIDs);
	}
}

TEST(HardDriveValue, TheDatabaseSizeIsTheDataAndIndexFilesAndOnlyItsChangesCount)
{
	namespace fs = std::filesystem;
	// The process ID in the name keeps test runs going on at the same time out of each other's
	// folder.
	const fs::path folder = fs::temp_directory_path() / ("monitor-disk-" + std::to_string(::getpid()));
	fs::create_directories(folder);
	const fs::path data = folder / "Shop.QzD";
	// The stream is a temporary that closes at the end of this statement, so all 1000 bytes are in
	// the file before its size is read.
	std::ofstream(data) << std::string(1000, 'd');
	VRefPtr<VValueController_HardDrive> disk(new VValueController_HardDrive(VString("_Moni_C_HardDriveTable")), false);
	EXPECT_TRUE(disk->TakeReading(data.string()));
	std::vector<Real> figures;
	disk->GetRealList(figures);
	ASSERT_EQ(figures.size(), 3u);
	EXPECT_EQ(figures[0], 1000.0);
	struct statvfs volume {};
	ASSERT_EQ(::statvfs(folder.c_str(), &volume), 0);
	// Blocks open to ordinary users times the fragment size: 1000 blocks of 4096 bytes make
	// 4,096,000. One percent of slack is allowed, as other programs may write to the volume
	// between the two readings.
	const Real available = Real(volume.f_bavail) * Real(volume.f_frsize);
	EXPECT_NEAR(figures[2], available, available / 100);
	EXPECT_GT(figures[1], 0.0);

	EXPECT_FALSE(disk->TakeReading(data.string())); // the same size: no change
	// The index file lies beside the data file under the same base name. TakeReading still gets
	// only the data path and has to find it: 1000 + 24 = 1024 bytes.
	std::ofstream(folder / "Shop.QzIndx") << std::string(24, 'i');
	EXPECT_TRUE(disk->TakeReading(data.string()));
	disk->GetRealList(figures);
	EXPECT_EQ(figures[0], 1024.0);

	// Mirrored through its record, in both byte orders.
	for (bool swap : { false, true }) {
		// The same swap setting goes to the writer and the reader; the figures must come out equal
		// either way.
		Bytes record = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(disk->WriteData(&ioStream), VE_OK); }, swap);
		VRefPtr<VValueController_HardDrive> mirror(new VValueController_HardDrive, false);
		EXPECT_EQ(ReadBytes(record, [&](VStream& ioStream) { return mirror->ReadData(&ioStream); }, swap), VE_OK);
		std::vector<Real> mirrored;
		mirror->GetRealList(mirrored);
		EXPECT_EQ(mirrored, figures);
	}
	// With an error code passed in, a failed removal is not thrown and does not fail the test.
	std::error_code error;
	fs::remove_all(folder, error);
}

TEST(MachineValues, TheAddressListTravelsWholeAndACountPastTheRecordIsRefused)
{
	using Machine = VValueController_MachineInfoProxy;
	VRefPtr<Machine> addresses(new Machine(VString("Moni_C_IPaddress"), Machine::kKindAddresses), false);
	EXPECT_TRUE(addresses->Sample(0));
	VString shown;
	addresses->GetString(shown);
	EXPECT_NE(shown.ToUTF8().find("127.0.0.1"), std::string::npos) << shown.ToUTF8(); // loop-backs come last, but come
	Bytes record = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(addresses->WriteData(&ioStream), VE_OK); });
	// The mirror is built from the kind alone, without a name, and takes its addresses from the
	// record.
	VRefPtr<Machine> mirror(new Machine(Machine::kKindAddresses), false);
	EXPECT_EQ(ReadBytes(record, [&](VStream& ioStream) { return mirror->ReadData(&ioStream); }), VE_OK);
	VString mirrored;
	EXPECT_EQ(mirror->GetString(mirrored).ToUTF8(), shown.ToUTF8());

	// The record announces a million addresses and ends there, so the count has to be checked
	// against what the stream still holds.
	Bytes forged = WriteBytes([](VStream& ioStream) { ioStream.PutLong(1000000); });
	EXPECT_EQ(ReadBytes(forged, [&](VStream& ioStream) { return mirror->ReadData(&ioStream); }), VE_MONITOR_BAD_RECORD);
	// The mirror held the real addresses until now. A refused record leaves it empty and does not
	// bring the former list back.
	EXPECT_TRUE(mirror->GetString(mirrored).IsEmpty());
}
