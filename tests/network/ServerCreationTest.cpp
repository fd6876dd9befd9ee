// A server made before the application it serves opens: it listens only once it is given
// that application, on the address it was made with.

#include "ServerFixture.h"

#include "database/opening/VDatabaseStartupParameters.h"
#include "network/client/ServerLogin.h"
#include "platform/base/VValueBag.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace nettest {

std::string ReadFile(const std::string& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether something accepts TCP connections on the loopback port.
bool Accepts(uint16_t inPort)
{
	int fd = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(inPort);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
	::close(fd);
	return connected;
}

TEST_F(ServerSession, AServerMadeBeforeItsApplicationServesOnceGivenIt)
{
	VQzServerSettings made;
	made.fListenIP = "127.0.0.1";
	made.fPort = 0;
	VRefPtr<VQzServer> early(new VQzServer(made, &fFilter), false);
	EXPECT_EQ(early->Start(), VE_INVALID_PARAMETER) << "no application, no identity, no users";
	EXPECT_FALSE(early->IsListening());
	// Nothing to open without start-up parameters naming a structure.
	sWORD status = -1;
	EXPECT_FALSE(early->OpenServedDatabase(nullptr, status));
	VRefPtr<VDatabaseStartupParameters> remote(new VDatabaseStartupParameters, false);
	EXPECT_FALSE(early->OpenServedDatabase(remote.Get(), status));
	EXPECT_EQ(early->GetOpenedDatabase(), nullptr);

	// The application's settings name another address and port: the server keeps its own.
	VQzServerSettings served;
	served.fListenIP = "10.99.0.1";
	served.fPort = 1;
	served.fDatabaseName = "Later";
	early->SetServedApplication(served, *fPasswords);
	EXPECT_EQ(early->Start(), VE_INVALID_PARAMETER) << "no TLS material yet";
	ASSERT_EQ(early->SetTLSMaterial(ReadFile(fCertificate), ReadFile(fKey)), VE_OK);
	EXPECT_EQ(early->GetCertificate(), ReadFile(fCertificate));
	ASSERT_EQ(early->Start(), VE_OK);
	EXPECT_TRUE(early->IsListening());
	const uint16_t port = early->GetPort();
	EXPECT_NE(port, 0);
	EXPECT_NE(port, 1);

	VServerLogin login = Login("ann", "secret");
	login.fAddress = "127.0.0.1:" + std::to_string(port);
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(login, session, answer), 0);
	VString name;
	EXPECT_TRUE(answer.GetString("database_name", name));
	EXPECT_EQ(name.ToUTF8(), "Later");
	session.reset();
	early->Stop();
	EXPECT_FALSE(early->IsListening());
}

TEST_F(ServerSession, TLSMaterialThatDoesNotLoadLeavesTheIdentity)
{
	qztest::TempFolder other{ "qz-wire-other" };
	const std::string otherCertificate = other.Path("cert.pem");
	const std::string otherKey = other.Path("key.pem");
	ASSERT_EQ(EnsureServerIdentityFiles(otherCertificate, otherKey), VE_OK);
	const std::string certificate = ReadFile(fCertificate);
	struct Case {
		const char* fWhat;
		std::string fCertificate;
		std::string fKey;
	};
	const Case cases[] = {
		{ "another certificate's key", certificate, ReadFile(otherKey) },
		{ "no key", certificate, "" },
		{ "not PEM", "certificate", "key" },
		{ "key and certificate swapped", ReadFile(fKey), certificate },
	};
	for (const Case& refused : cases) {
		EXPECT_EQ(fServer->SetTLSMaterial(refused.fCertificate, refused.fKey), VE_SRVR_CERTIFICATE_FAILED) << refused.fWhat;
		EXPECT_TRUE(fServer->GetCertificate().empty()) << refused.fWhat;
	}
	// The server still shows its own certificate, which the login pins.
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
}

TEST_F(ServerSession, AStoppedServerReleasesItsPoolStopsListeningAndStartsAgain)
{
	const uint16_t port = fServer->GetPort();
	std::weak_ptr<VWorkerPool> pool = fServer->GetWorkerPool();
	ASSERT_FALSE(pool.expired());
	{
		std::unique_ptr<VQzServerSession> session;
		VValueBag answer;
		ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	}
	EXPECT_TRUE(Accepts(port));
	fServer->Stop();
	EXPECT_TRUE(pool.expired()) << "the pool outlived the server's stop";
	EXPECT_FALSE(fServer->IsNetworkServerRunning());
	EXPECT_FALSE(Accepts(port));

	ASSERT_EQ(fServer->Start(), VE_OK);
	EXPECT_TRUE(fServer->IsNetworkServerRunning());
	EXPECT_FALSE(fServer->GetWorkerPool().expired()) << "a new pool";
	fAddress = "127.0.0.1:" + std::to_string(fServer->GetPort());
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("bob", "other"), session, answer), 0);

	// Released alone, the pool lives on in the network server until it stops.
	std::weak_ptr<VWorkerPool> second = fServer->GetWorkerPool();
	fServer->ReleaseNetworkPools();
	EXPECT_TRUE(fServer->GetWorkerPool().expired());
	EXPECT_FALSE(second.expired());
	session.reset();
	fServer->StopNetworkServer();
	EXPECT_TRUE(second.expired());
	EXPECT_FALSE(Accepts(fServer->GetPort()));
}

TEST_F(ServerSession, FinishingTheProcessesEndsThemAndCountsOneDetach)
{
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	std::atomic<int> stop{ 0 };
	auto start = [&](const char* inName, sLONG inType) {
		return NewLanguageProcess(
			[&stop](VQzTask* inProcess, IRefCountable*) {
				while (stop.load() == 0 && !inProcess->GetTask()->IsDying()) {
					inProcess->HandlePendingRequests();
					VTask::Sleep(1);
				}
			},
			0, VString(inName), inType, kProcessWaitForStart, nullptr);
	};
	const sLONG worker = start("Worker", kNewProcessType);
	const sLONG spared = start("Spared", -25);
	ASSERT_GE(worker, 1);
	ASSERT_GE(spared, 1);
	auto alive = [](sLONG inNumber) {
		VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
		return process && process->GetTask()->GetState() < TS_DEAD;
	};
	const sLONG before = fServer->GetDetachCount();
	fServer->FinishProcesses([](const VQzTask& inProcess) { return inProcess.GetType() == -25; });
	EXPECT_EQ(fServer->GetDetachCount(), before + 1);
	// The processes run while this task sleeps.
	bool ended = false;
	for (int i = 0; i < 500 && !(ended = !alive(worker)); ++i) {
		VTask::GetCurrent()->ExecuteMessages(true);
		VTask::Sleep(10);
	}
	EXPECT_TRUE(ended) << "the worker still runs";
	EXPECT_TRUE(alive(spared));
	stop.store(1);
	for (int i = 0; i < 500 && alive(spared); ++i)
		VTask::Sleep(10);
	VQzTaskManager::Set(nullptr);
}

} // namespace nettest
