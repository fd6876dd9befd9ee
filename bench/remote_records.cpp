// Records through a server over loopback TLS against the same work in-process, on a table of
// 10,000 records (1 number, 2 a name), one run each (bench/remote_records.sh sets them beside
// PostgreSQL over TLS):
// - RemoteLoadByNumber: 10,000 records read by number, one engine request each;
// - InProcessLoadByNumber: the same loads on the engine directly;
// - RemoteWalk: the table's selection walked, one field read per record (the read-ahead
//   brings 128 records a request);
// - InProcessWalk: the same walk on the engine directly;
// - RemoteDatabaseLoadByNumber: the loads by number through the client's remote database (the
//   engine's records as the language's table contexts load them: one request each, the
//   server's image made a record).

#include "network/client/ServerLogin.h"
#include "network/client/VQzNetworkManager.h"
#include "network/server/AccessRules.h"
#include "network/server/VQzServer.h"
#include "network/users/VPasswordFileUsers.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

// The loads ask for numbers 0 to 9999, which relies on a new table numbering its saved records
// from 0 without gaps.
constexpr sLONG kRecords = 10000;

// The order of the members matters, as they are destroyed from last to first. The server refers to
// the identity, passwords and filter declared above it, the network manager to the session, and
// the remote base and remote database to the network manager; each must go before what it refers
// to.
struct Bench {
	std::string fFolder;
	VRefPtr<CDBQzDatabase> fBase;
	VRefPtr<VTLSServerIdentity> fIdentity;
	std::unique_ptr<VPasswordFileUsers> fPasswords;
	VAccessRulesFilter fFilter;
	std::unique_ptr<VQzServer> fServer;
	std::unique_ptr<VQzServerSession> fSession;
	std::unique_ptr<VQzNetworkManager> fNetwork;
	std::unique_ptr<CDBQzRemoteBase> fRemote;
	VRefPtr<CDBQzBaseContext> fLocal;
	VRefPtr<CDBQzDatabase> fRemoteDatabase;
	VRefPtr<CDBQzBaseContext> fRemoteContext;
	bool fReady = false;
};

// Builds the database, the server and both clients on the first call, and hands the same ones to
// each later call. Every benchmark calls it before its loop, so the setup is not timed. A step
// that is checked and fails aborts, since no comparison is possible on half a bench.
Bench& GetBench()
{
	static Bench bench;
	if (bench.fReady)
		return bench;
	// The process id keeps two runs at the same time apart; the removal clears what an earlier
	// process with the same id may have left.
	bench.fFolder = (std::filesystem::temp_directory_path() / ("qz-remote-records-" + std::to_string(::getpid()))).string();
	std::filesystem::remove_all(bench.fFolder);
	std::filesystem::create_directories(bench.fFolder);
	const std::string users = bench.fFolder + "/users";
	// Needs the htpasswd tool on the path. The user and password written here must match those in
	// the login below. Either command failing makes the whole line fail.
	if (std::system(("htpasswd -bcB '" + users + "' bench secret 2>/dev/null && chmod 600 '" + users + "'").c_str()) != 0)
		std::abort();
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* raw = nullptr;
	if (manager->CreateDatabase(bench.fFolder + "/s", bench.fFolder + "/d", &raw) != VE_OK)
		std::abort();
	bench.fBase.Adopt(raw);
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(raw->CreateTable(nullptr, VString("T"), 0, &err), false);
	// Creation order numbers the fields 1 and 2, the numbers used by the fill and by the
	// benchmarks.
	VRefPtr<CDBQzField>(table->CreateField(nullptr, VString("Number"), { DBK_LONG, 0, 0, 0 }, 0, &err), false);
	VRefPtr<CDBQzField>(table->CreateField(nullptr, VString("Name"), { DBK_STRING, 0, 40, 0 }, 0, &err), false);
	VRefPtr<CDBQzContext> context(raw->NewContext(), false);
	bench.fLocal.Adopt(context->OpenBaseContext());
	// One transaction around all 10,000 saves, so that they are committed together and not one by
	// one.
	if (bench.fLocal->StartTransaction() != VE_OK)
		std::abort();
	for (sLONG i = 0; i < kRecords; ++i) {
		VRefPtr<CDBQzRecord> record = table->NewRecord(bench.fLocal.Get()).ReleaseValue();
		record->GetFieldValue(1).GetValue()->FromLong(i);
		// The value is written through its own pointer, so the record is told separately that the
		// field changed.
		record->TouchField(1);
		record->GetFieldValue(2).GetValue()->FromString(VString(("name " + std::to_string(i)).c_str()));
		record->TouchField(2);
		if (record->Save() != VE_OK)
			std::abort();
	}
	// The commit has to come before the server and the remote clients read the table through
	// contexts of their own.
	if (bench.fLocal->ValidateTransaction() != VE_OK)
		std::abort();

	const std::string certificate = bench.fFolder + "/cert.pem";
	const std::string key = bench.fFolder + "/key.pem";
	if (EnsureServerIdentityFiles(certificate, key) != VE_OK || VTLSServerIdentity::Load(certificate, key, bench.fIdentity) != VE_OK)
		std::abort();
	bench.fPasswords = std::make_unique<VPasswordFileUsers>(users);
	VQzServerSettings settings;
	// Port 0 lets the system choose a free port. The real one is known only after Start, which is
	// why the login address is built from GetPort further down.
	settings.fPort = 0;
	settings.fDatabaseName = "Bench";
	bench.fServer = std::make_unique<VQzServer>(settings, *bench.fIdentity, *bench.fPasswords, &bench.fFilter);
	// The server works on the same open database as the in-process benchmarks, so both sides read
	// the same records and differ in the path taken to them.
	bench.fServer->SetEngineBase(raw);
	if (bench.fServer->Start() != VE_OK)
		std::abort();
	VServerLogin login;
	login.fAddress = "127.0.0.1:" + std::to_string(bench.fServer->GetPort());
	login.fUserName = "bench";
	login.fPassword = "secret";
	// The client recognizes the server by the SHA-256 of the certificate file the server has just
	// loaded, so this must be computed after that file is made.
	login.fTrust.fPinSHA256 = GetCertificateFileSHA256(certificate);
	VValueBag answer;
	// Success is 0 here, not VE_OK as in the calls around it.
	if (VQzServerSession::ConnectToServer(login, bench.fSession, answer) != 0)
		std::abort();
	bench.fNetwork = std::make_unique<VQzNetworkManager>(*bench.fSession);
	bench.fRemote = std::make_unique<CDBQzRemoteBase>(*bench.fNetwork, VString("bench"));
	if (bench.fRemote->Open() != VE_OK)
		std::abort();
	CDBQzDatabase* remote = nullptr;
	// The remote database shares the network manager, and so the session, with fRemote; its
	// catalog is a file in the bench's folder.
	if (manager->OpenRemoteDatabase(*bench.fNetwork, bench.fFolder + "/Bench.QzCatalog", &remote) != VE_OK)
		std::abort();
	bench.fRemoteDatabase.Adopt(remote);
	VRefPtr<CDBQzContext> client(remote->NewContext(), false);
	bench.fRemoteContext.Adopt(client->OpenBaseContext());
	// Set last, once every part is in place.
	bench.fReady = true;
	return bench;
}

void RemoteLoadByNumber(benchmark::State& ioState)
{
	Bench& bench = GetBench();
	for (auto _ : ioState) {
		// One record object serves all the loads of an iteration.
		DBQzRemoteRecord record;
		for (sLONG i = 0; i < kRecords; ++i) {
			if (bench.fRemote->LoadRecord(1, i, false, record) != VE_OK)
				ioState.SkipWithError("load failed");
		}
		benchmark::DoNotOptimize(record.fNumber);
	}
}

// Loads by number through the table of a database in the context.
void LoadByNumber(benchmark::State& ioState, CDBQzDatabase& inDatabase, CDBQzBaseContext& inContext)
{
	// Both databases go through this same code, so the difference between the two benchmarks comes
	// from the database behind it.
	CDBQzTable* table = inDatabase.GetTable(1);
	for (auto _ : ioState) {
		for (sLONG i = 0; i < kRecords; ++i) {
			ErrorOr<VRefPtr<CDBQzRecord>> record = table->LoadRecord(&inContext, i, false);
			if (!record) {
				ioState.SkipWithError("load failed");
				return;
			}
			// Reads the name too, so that each load has to yield a usable field and the compiler
			// cannot drop it.
			benchmark::DoNotOptimize(record.GetValue()->GetFieldValue(2).ValueOr(nullptr));
		}
	}
}

void InProcessLoadByNumber(benchmark::State& ioState)
{
	Bench& bench = GetBench();
	LoadByNumber(ioState, *bench.fBase, *bench.fLocal);
}

void RemoteDatabaseLoadByNumber(benchmark::State& ioState)
{
	Bench& bench = GetBench();
	LoadByNumber(ioState, *bench.fRemoteDatabase, *bench.fRemoteContext);
}

void RemoteWalk(benchmark::State& ioState)
{
	Bench& bench = GetBench();
	for (auto _ : ioState) {
		// Fetching the record numbers is timed as part of the walk, as the selection is in
		// InProcessWalk.
		std::vector<sLONG> numbers;
		if (bench.fRemote->AllRecords(1, numbers) != VE_OK)
			ioState.SkipWithError("selection failed");
		// Takes the numbers over, leaving the vector unusable, so the loop asks the walk for the
		// count. At 128 records a request, 10,000 records take at least 79 requests, against
		// 10,000 in RemoteLoadByNumber.
		DBQzRemoteReadAhead walk(*bench.fRemote, 1, std::move(numbers));
		VString name;
		for (sLONG i = 0; i < walk.GetCount(); ++i) {
			VError error = VE_OK;
			const DBQzRemoteRecord* record = walk.GetRecord(i, error);
			if (!record || !record->GetValue(2))
				ioState.SkipWithError("walk failed");
			else
				record->GetValue(2)->GetString(name);
		}
		benchmark::DoNotOptimize(name);
	}
}

void InProcessWalk(benchmark::State& ioState)
{
	Bench& bench = GetBench();
	CDBQzTable* table = bench.fBase->GetTable(1);
	for (auto _ : ioState) {
		VRefPtr<CDBQzSelection> all = table->SelectAllRecords(bench.fLocal.Get()).ReleaseValue();
		VString name;
		// Opens the read pass that covers the whole walk; the EndReadPass after the loop must stay
		// paired with it.
		bench.fLocal->BeginReadPass();
		for (sLONG number : all->GetRecordNumbers()) {
			VRefPtr<CDBQzRecord> record = bench.fLocal->LoadWalkedRecord(&name, table, number, false).ReleaseValue();
			record->GetFieldValue(2).GetValue()->GetString(name);
		}
		bench.fLocal->EndReadPass();
		benchmark::DoNotOptimize(name);
	}
}

} // namespace

// One iteration is 10,000 records, so a time of 50 ms means 5 microseconds a record.
BENCHMARK(RemoteLoadByNumber)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(InProcessLoadByNumber)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RemoteWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(InProcessWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RemoteDatabaseLoadByNumber)->Unit(benchmark::kMillisecond)->Iterations(1);
