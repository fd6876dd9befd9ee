// qzapp connect HOST:PORT --user NAME --password-file F [--ca CERT | --pin SHA256] [--peer-id ID] [--legacy]
//   [--task-name NAME] [--client-version HEX] [--base-version HEX] [--hard-link TEXT] [--idle-timeout MS] [--no-login] [--request CODE [--body-hex H]] [--listen [--seconds S]] [--control]
//   [--bench CODE --connections N [--jobs J] --seconds S] [--latency N [--pause MS]]
// qzapp connect --discover [SECONDS] [--discovery-address ADDRESS:PORT]
// Connects as a client does: the handshake with the server checked against the CA file or
// the pinned certificate, the opening request, the login. Prints the answer bag as JSON;
// --client-version and --base-version give the build the client says it is (hexadecimal), --hard-link
// the signature of the application it was built with; --idle-timeout the session connection's
// idle time-out (after which it gives up its socket until its next request); --legacy connects over the older transport
// (one TLS connection carrying every session);
// --request then prints one reply ({"code","status","body_hex"}, and "error_component" and
// "error_number" for an error); --listen opens the service
// connection and prints each pushed box as a JSON line until the server ends it (or S
// seconds pass); --discover lists the servers that answer a discovery datagram sent to the
// address (255.255.255.255:19813 unless given) within the seconds (2 unless given), one JSON
// line a server ({"name","host","address"}); --bench runs the request over N logged-in connections for S seconds and
// prints the count and the rate (over the older transport, as pgbench does, from J threads, 1 unless --jobs,
// each waiting once for the replies of its share of the sessions); with --latency N instead, N requests one after the other from the program's own
// (cooperative) task, each with the --body-hex bytes and --pause MS before it, printed as {"requests","median_us","p90_us","max_us"}. --control then reads lines from standard input: "sleep" and
// "wake" tell the client that the machine sleeps or woke (as logind does, which is heard too),
// each answered {"sleep"|"wake":true,"result":N}; "request CODE [HEX]" prints one reply; "ids"
// prints {"client_uuid","connection_uuid"}; "postponed" prints {"postponed"} (whether the
// session's connection has given up its socket); "shutdown JSON" sends request 91 with the object
// as its bag (integers, booleans and texts); the
// end of the input or "quit" ends. --no-login sends the request before any login. Exit status 0
// done, 1 a refusal or a failure ({"error":N} on standard output), 2 a command-line error.

#include "HexText.h"
#include "BagJSON.h"
#include "LoginOptions.h"
#include "QzAppBuild.h"

#include "network/client/NetworkLayer.h"
#include "network/client/ServerDiscovery.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientProcessManager.h"
#include "network/client/VQzConnection.h"
#include "platform/base/VSleepNotifier.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"
#include "platform/base/VValue.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/UlmoWireTools.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace ulmo;
using qzapp::BytesOfHex;
using qzapp::HexOf;
using qzapp::JSONOfBag;

namespace {


// Prints each box as it is executed.
std::mutex sOutputMutex;

void PrintLine(const nlohmann::json& inLine)
{
	std::lock_guard<std::mutex> lock(sOutputMutex);
	std::cout << inLine.dump() << std::endl;
}

class VPrintingExecutor : public IServerMessageExecutor {
public:
	void ExecuteBox(const VServerMessageBox& inBox) override
	{
		nlohmann::json messages = nlohmann::json::array();
		for (const VServerMessage& message : inBox.GetMessages())
			messages.push_back(message.GetBag() ? JSONOfBag(*message.GetBag()) : nlohmann::json());
		PrintLine(nlohmann::json{ { "stamp", inBox.GetStamp() }, { "messages", messages } });
	}
};

// The error as JSON; a handshake the server's certificate failed is also said on stderr, in
// the terms of the trust the command line gave.
int Failure(int16_t inCode, const VTLSTrust& inTrust)
{
	std::cout << nlohmann::json{ { "error", inCode } }.dump() << std::endl;
	const VError handshake = LastHandshakeError();
	if (handshake == VE_SRVR_PEER_NOT_TRUSTED) {
		if (!inTrust.fPinSHA256.empty())
			std::cerr << "qzapp: the server's certificate does not match the --pin given (error " << inCode << ")\n";
		else if (!inTrust.fCAFile.empty())
			std::cerr << "qzapp: the server's certificate is not signed by the CA of " << inTrust.fCAFile << " (error " << inCode << ")\n";
		else
			std::cerr << "qzapp: no --pin or --ca was given, and no certificate authority of the system's signed the server's certificate (error " << inCode << ")\n";
	} else if (handshake == VE_SRVR_TLS_HANDSHAKE_FAILED)
		std::cerr << "qzapp: the TLS handshake with the server failed (error " << inCode << ")\n";
	return 1;
}

nlohmann::json Ask(VQzConnection* inConnection, int16_t inCode, const std::vector<uBYTE>& inBody)
{
	VQzClientRequest request(inConnection, inCode, false, false);
	if (!inBody.empty())
		(void)request.GetOutputStream()->PutData(inBody.data(), inBody.size());
	(void)request.SendRequest();
	VPtrStream* reply = static_cast<VPtrStream*>(request.GetReplyStream());
	nlohmann::json answer{ { "code", inCode }, { "status", request.GetErrorCode() }, { "body_hex", HexOf(reply->GetDataPtr(), reply->GetDataSize()) } };
	// The server's own error of an error frame: its component and number.
	if (VError error = request.GetError(); error != VE_OK) {
		OsType component = ERRCODE_FROM_VERROR(error);
		std::string name;
		for (int shift = 24; shift >= 0; shift -= 8)
			name += char((component >> shift) & 0xFF);
		answer["error_component"] = name;
		answer["error_number"] = NATIVE_ERRCODE_FROM_VERROR(error);
	}
	return answer;
}

// One job's sessions of the older transport from one thread, as pgbench runs its clients:
// each session's request leaves, then the thread waits once for whichever replies come and
// sends each session its next request. Ends with every reply read; false on a failure.
bool RunLegacyJob(const std::vector<VQzConnection*>& inConnections, int16_t inCode, std::chrono::steady_clock::time_point inDeadline, std::atomic<uint64_t>& ioDone)
{
	const auto header = EncodeFrameHeader({ inCode, 0 }, false);
	std::vector<VQzConnection*> waiting;
	for (VQzConnection* connection : inConnections) {
		if (connection->WriteExactly(header.data(), header.size(), 0) != VE_OK)
			return false;
		waiting.push_back(connection);
	}
	uint64_t done = 0;
	bool failed = false;
	while (!waiting.empty() && !failed) {
		if (!VQzConnection::WaitAnyLegacyReadable(waiting, 10000)) {
			failed = true;
			break;
		}
		const bool more = std::chrono::steady_clock::now() < inDeadline;
		for (size_t i = 0; i < waiting.size();) {
			VQzConnection* connection = waiting[i];
			if (!connection->HasUnreadData()) {
				++i;
				continue;
			}
			VFrameHeader reply;
			std::vector<uBYTE> body;
			do {
				if (ReadFrame(*connection, kMaxBodyBeforeLogin, false, 0, reply, body) != VE_OK) {
					failed = true;
					break;
				}
			} while (reply.fCode == kReplyServerMessage);
			if (failed || reply.fCode != 0) {
				failed = true;
				break;
			}
			++done;
			if (more && connection->WriteExactly(header.data(), header.size(), 0) == VE_OK) {
				++i;
				continue;
			}
			failed = failed || more;
			waiting[i] = waiting.back();
			waiting.pop_back();
		}
	}
	ioDone.fetch_add(done);
	return !failed;
}

// The older transport's bench: inJobs threads (pgbench's -j), each serving its share of the
// sessions as RunLegacyJob does.
int BenchLegacy(const VServerLogin& inLogin, int16_t inCode, int inConnections, int inJobs, double inSeconds)
{
	std::vector<std::unique_ptr<VQzServerSession>> sessions;
	for (int i = 0; i < inConnections; ++i) {
		std::unique_ptr<VQzServerSession> session;
		VValueBag answer;
		if (int16_t code = VQzServerSession::ConnectToServer(inLogin, session, answer); code != 0)
			return Failure(code, inLogin.fTrust);
		sessions.push_back(std::move(session));
	}
	const int jobs = std::clamp(inJobs, 1, inConnections);
	std::vector<std::vector<VQzConnection*>> shares(static_cast<size_t>(jobs));
	for (int i = 0; i < inConnections; ++i)
		shares[size_t(i % jobs)].push_back(sessions[size_t(i)]->GetConnection());
	std::atomic<uint64_t> done{ 0 };
	std::atomic<int> failed{ 0 };
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(inSeconds));
	std::vector<std::thread> threads;
	for (const auto& share : shares)
		threads.emplace_back([&, share] {
			if (!RunLegacyJob(share, inCode, deadline, done))
				failed.fetch_add(1);
		});
	for (std::thread& thread : threads)
		thread.join();
	std::cout << nlohmann::json{ { "requests", done.load() }, { "connections", inConnections }, { "jobs", jobs }, { "seconds", inSeconds }, { "per_second", double(done.load()) / inSeconds }, { "failed", failed.load() } }.dump() << std::endl;
	return failed.load() ? 1 : 0;
}

int Bench(const VServerLogin& inLogin, int16_t inCode, int inConnections, double inSeconds)
{
	std::vector<std::unique_ptr<VQzServerSession>> sessions;
	for (int i = 0; i < inConnections; ++i) {
		std::unique_ptr<VQzServerSession> session;
		VValueBag answer;
		if (int16_t code = VQzServerSession::ConnectToServer(inLogin, session, answer); code != 0)
			return Failure(code, inLogin.fTrust);
		sessions.push_back(std::move(session));
	}
	std::atomic<uint64_t> done{ 0 };
	std::atomic<int> failed{ 0 };
	auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(inSeconds);
	std::vector<std::thread> threads;
	for (auto& session : sessions)
		threads.emplace_back([&, connection = session->GetConnection()] {
			while (std::chrono::steady_clock::now() < deadline) {
				VQzClientRequest request(connection, inCode, false, false);
				if (request.SendRequest() != VE_OK) {
					failed.fetch_add(1);
					return;
				}
				done.fetch_add(1);
			}
		});
	for (std::thread& thread : threads)
		thread.join();
	std::cout << nlohmann::json{ { "requests", done.load() }, { "connections", inConnections }, { "seconds", inSeconds }, { "per_second", double(done.load()) / inSeconds }, { "failed", failed.load() } }.dump() << std::endl;
	return failed.load() ? 1 : 0;
}

// inCount requests one after the other from the calling task, each timed from its send to its reply.
int Latency(const VServerLogin& inLogin, int16_t inCode, const std::vector<uBYTE>& inBody, int inCount, int inPauseMs)
{
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	if (int16_t code = VQzServerSession::ConnectToServer(inLogin, session, answer); code != 0)
		return Failure(code, inLogin.fTrust);
	std::vector<double> micros;
	for (int i = 0; i < inCount; ++i) {
		if (inPauseMs > 0)
			VTask::Sleep(inPauseMs);
		const auto before = std::chrono::steady_clock::now();
		VQzClientRequest request(session->GetConnection(), inCode, false, false);
		if (!inBody.empty())
			(void)request.GetOutputStream()->PutData(inBody.data(), VSize(inBody.size()));
		if (request.SendRequest() != VE_OK)
			return Failure(request.GetErrorCode(), inLogin.fTrust);
		micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
	}
	std::sort(micros.begin(), micros.end());
	std::cout << nlohmann::json{ { "requests", inCount }, { "median_us", micros[micros.size() / 2] }, { "p90_us", micros[micros.size() * 9 / 10] }, { "max_us", micros.back() } }.dump() << std::endl;
	return 0;
}

constexpr int16_t kShutdownRequest = 91;

VString TextOfUTF8(const std::string& inText)
{
	VString text;
	text.FromUTF8(inText);
	return text;
}

int Discover(const std::string& inAddress, double inSeconds)
{
	std::string host;
	int32_t port = -1;
	if (!ParseTransportAddress(inAddress, host, port) || port < 0) {
		std::cerr << "qzapp: --discovery-address takes a numeric ADDRESS:PORT\n";
		return 2;
	}
	for (const VServerInfo& server : DiscoverServers(host, uint16_t(port), sLONG(inSeconds * 1000)))
		PrintLine(nlohmann::json{ { "name", server.fDatabase }, { "host", server.fComputer }, { "address", server.fAddress } });
	return 0;
}

// The control lines of --control, until the input ends.
int RunControlLines(VQzServerSession& ioSession)
{
	// Real sleeps are heard too when there is a logind to tell them.
	(void)VSleepNotifier::Get().StartWatchingLogind();
	std::string line;
	while (std::getline(std::cin, line)) {
		std::istringstream words(line);
		std::string verb;
		words >> verb;
		if (verb == "sleep" || verb == "wake") {
			bool told = verb == "sleep" ? VSleepNotifier::Get().NotifySleep() : VSleepNotifier::Get().NotifyWake();
			PrintLine(nlohmann::json{ { verb, told }, { "result", VQzClientProcessManager::Get().GetLastResult(&ioSession) } });
		} else if (verb == "request") {
			int code = 0;
			std::string hex;
			std::vector<uBYTE> body;
			words >> code >> hex;
			if (!BytesOfHex(hex, body)) {
				PrintLine(nlohmann::json{ { "error", "the body takes pairs of hexadecimal digits" } });
				continue;
			}
			PrintLine(Ask(ioSession.GetConnection(), int16_t(code), body));
		} else if (verb == "shutdown") {
			// The rest of the line is a JSON object, the request's bag.
			std::string rest;
			std::getline(words, rest);
			nlohmann::json object = nlohmann::json::parse(rest, nullptr, false);
			VValueBag bag;
			if (!object.is_object()) {
				PrintLine(nlohmann::json{ { "error", "shutdown takes a JSON object" } });
				continue;
			}
			for (const auto& [key, value] : object.items()) {
				if (value.is_number_integer())
					bag.SetLong(key.c_str(), sLONG(value.get<int64_t>()));
				else if (value.is_boolean())
					bag.SetBool(key.c_str(), value.get<bool>());
				else if (value.is_string())
					bag.SetString(key.c_str(), TextOfUTF8(value.get<std::string>()));
			}
			VPtrStream stream;
			(void)stream.OpenWriting();
			(void)bag.WriteToStream(&stream);
			(void)stream.CloseWriting();
			const auto* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
			PrintLine(Ask(ioSession.GetConnection(), kShutdownRequest, std::vector<uBYTE>(bytes, bytes + stream.GetDataSize())));
		} else if (verb == "ids") {
			VString client;
			VString connection;
			ioSession.GetClientUUID().GetString(client);
			ioSession.GetConnection()->GetConnectionUUID().GetString(connection);
			PrintLine(nlohmann::json{ { "client_uuid", client.ToUTF8() }, { "connection_uuid", connection.ToUTF8() } });
		} else if (verb == "postponed") {
			PrintLine(nlohmann::json{ { "postponed", ioSession.GetConnection()->IsPostponed() } });
		} else if (verb == "quit") {
			break;
		} else if (!verb.empty()) {
			PrintLine(nlohmann::json{ { "error", "unknown control line " + verb } });
		}
	}
	VSleepNotifier::Get().StopWatching();
	return 0;
}

} // namespace

int CommandConnect(const std::vector<std::string>& inArgs)
{
	VServerLogin login;
	std::string passwordFile;
	int requestCode = 0;
	bool hasRequest = false;
	std::vector<uBYTE> body;
	bool listen = false;
	bool control = false;
	bool discover = false;
	double discoverSeconds = 2;
	std::string discoveryAddress = "255.255.255.255:19813";
	bool noLogin = false;
	int benchCode = 0;
	int connections = 1;
	double seconds = 0;
	int latency = 0;
	int pause = 0;
	int jobs = 1;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		const std::string& option = inArgs[i];
		bool hasValue = i + 1 < inArgs.size();
		if (qzapp::TakeLoginOption(inArgs, i, login, passwordFile))
			continue;
		if (option == "--task-name" && hasValue)
			login.fTaskName = inArgs[++i];
		// The build the client says it is, checked against the server's ranges.
		else if (option == "--idle-timeout" && hasValue)
			login.fIdleTimeoutMs = sLONG(std::strtol(inArgs[++i].c_str(), nullptr, 10));
		else if (option == "--client-version" && hasValue)
			login.fBuild.fClientVersion = uint32_t(std::strtoul(inArgs[++i].c_str(), nullptr, 16));
		else if (option == "--base-version" && hasValue)
			login.fBuild.fBaseVersion = uint32_t(std::strtoul(inArgs[++i].c_str(), nullptr, 16));
		else if (option == "--hard-link" && hasValue)
			login.fBuild.fHardLink.FromUTF8(inArgs[++i]);
		else if (option == "--request" && hasValue) {
			requestCode = std::atoi(inArgs[++i].c_str());
			hasRequest = true;
		} else if (option == "--body-hex" && hasValue) {
			if (!BytesOfHex(inArgs[++i], body)) {
				std::cerr << "qzapp: --body-hex takes pairs of hexadecimal digits\n";
				return 2;
			}
		} else if (option == "--listen")
			listen = true;
		else if (option == "--control")
			control = true;
		else if (option == "--discover") {
			discover = true;
			if (hasValue && !inArgs[i + 1].empty() && std::isdigit(static_cast<unsigned char>(inArgs[i + 1][0])) && inArgs[i + 1].find(':') == std::string::npos)
				discoverSeconds = std::atof(inArgs[++i].c_str());
		} else if (option == "--discovery-address" && hasValue)
			discoveryAddress = inArgs[++i];
		else if (option == "--no-login")
			noLogin = true;
		else if (option == "--legacy")
			SetLegacyNetworkLayer(true);
		else if (option == "--bench" && hasValue)
			benchCode = std::atoi(inArgs[++i].c_str());
		else if (option == "--connections" && hasValue)
			connections = std::max(1, std::atoi(inArgs[++i].c_str()));
		else if (option == "--jobs" && hasValue)
			jobs = std::max(1, std::atoi(inArgs[++i].c_str()));
		else if (option == "--seconds" && hasValue)
			seconds = std::atof(inArgs[++i].c_str());
		else if (option == "--latency" && hasValue)
			latency = std::max(1, std::atoi(inArgs[++i].c_str()));
		else if (option == "--pause" && hasValue)
			pause = std::max(0, std::atoi(inArgs[++i].c_str()));
		else if (option.rfind("--", 0) == 0 || !login.fAddress.empty()) {
			std::cerr << "qzapp: unknown argument " << option << "\n";
			return 2;
		} else
			login.fAddress = option;
	}
	if (discover)
		return Discover(discoveryAddress, discoverSeconds);
	if (login.fAddress.empty() || (!noLogin && (login.fUserName.empty() || passwordFile.empty()))) {
		std::cerr << "usage: qzapp connect HOST:PORT --user NAME --password-file F [--ca CERT | --pin SHA256] [--peer-id ID] [--legacy] [--task-name NAME] [--client-version HEX] [--base-version HEX] [--hard-link TEXT]\n"
					 "         [--idle-timeout MS] [--no-login] [--request CODE [--body-hex H]] [--listen [--seconds S]] [--control] [--bench CODE (--connections N [--jobs J] --seconds S | --latency N [--pause MS])]\n";
		return 2;
	}
	if (!passwordFile.empty()) {
		std::ifstream file(passwordFile);
		if (!std::getline(file, login.fPassword)) {
			std::cerr << "qzapp: cannot read " << passwordFile << "\n";
			return 1;
		}
	}
	if (benchCode && latency)
		return Latency(login, int16_t(benchCode), body, latency, pause);
	if (benchCode && UsesLegacyNetworkLayer())
		return BenchLegacy(login, int16_t(benchCode), connections, jobs, seconds > 0 ? seconds : 10);
	if (benchCode)
		return Bench(login, int16_t(benchCode), connections, seconds > 0 ? seconds : 10);

	if (noLogin) {
		VQzConnection* connection = nullptr;
		if (int16_t code = OpenServerConnection(login.fAddress, login.fTrust, VUUID::Generate(), login.fTimeoutMs, &connection); code != 0)
			return Failure(code, login.fTrust);
		nlohmann::json reply = hasRequest ? Ask(connection, int16_t(requestCode), body) : nlohmann::json::object();
		CloseConnection(connection);
		std::cout << reply.dump() << std::endl;
		return 0;
	}

	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	if (int16_t code = VQzServerSession::ConnectToServer(login, session, answer); code != 0)
		return Failure(code, login.fTrust);
	PrintLine(JSONOfBag(answer));
	if (hasRequest)
		PrintLine(Ask(session->GetConnection(), int16_t(requestCode), body));
	VPrintingExecutor executor;
	if (listen || control) {
		if (int16_t code = session->CreateServiceConnection(executor); code != 0)
			return Failure(code, login.fTrust);
	}
	// The session ends before the executor its receiving thread calls.
	if (control) {
		int status = RunControlLines(*session);
		session->Close();
		return status;
	}
	if (listen) {
		auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds > 0 ? seconds : 1e9);
		while (session->IsServiceConnectionOpen() && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	session->Close();
	return 0;
}
