// Round trips over the older transport: 16 sessions multiplexed on one TLS connection between
// two processes on loopback, each sending a 16-byte request and waiting for its 16-byte
// answer, for QZ_BENCH_SECONDS (10 by default). The counter "per_second" is round trips per
// second, as pgbench's transactions per second (bench/oldtransport_sessions.sh compares them).
#include "network/oldtransport/CommAddress.h"
#include "network/oldtransport/CommDispatch.h"
#include "network/oldtransport/CommManager.h"
#include "network/oldtransport/CommSecurity.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace oldtransport;

namespace {

constexpr int kSessions = 16;
constexpr int kMessage = 16;

int32_t Call(CommPB& ioPB, int32_t inSelector)
{
	ioPB.selector = inSelector;
	return CommDispatch(ioPB);
}

uint16_t FreePort()
{
	// The address below leaves the port at 0, so bind lets the system pick an unused one and
	// getsockname reads it back. The probe is closed so that the server can bind that number.
	int probe = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
	socklen_t length = sizeof address;
	::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
	::close(probe);
	return ntohs(address.sin_port);
}

// One session's state, alternating between a write and a read. A request's result arrives in its
// block during later idle calls, so block and buffers must stay put until then. That is why the
// vectors hold peers by unique_ptr: a growing vector moves its own elements.
struct Peer {
	CommSession* session = nullptr;
	CommPB read;
	CommPB write;
	char in[kMessage] = {};
	char out[kMessage] = {};
	// Tells which of the two results to look at: true from StartWrite until a loop sees the write
	// finished.
	bool writing = false;
};

void StartRead(Peer& ioPeer)
{
	ioPeer.read = CommPB();
	ioPeer.read.session = ioPeer.session;
	ioPeer.read.data = ioPeer.in;
	ioPeer.read.length = kMessage;
	Call(ioPeer.read, kCommRead);
}

void StartWrite(Peer& ioPeer)
{
	ioPeer.write = CommPB();
	ioPeer.write.session = ioPeer.session;
	ioPeer.write.data = ioPeer.out;
	ioPeer.write.length = kMessage;
	Call(ioPeer.write, kCommWrite);
	ioPeer.writing = true;
}

// Answers every request with one of its own size until its parent ends it.
[[noreturn]] void Serve(Security& inSecurity, uint16_t inPort)
{
	// This runs in the child after the fork, so the transport is set up here separately; the
	// parent makes its own kCommInit call.
	CommPB init;
	init.security = &inSecurity;
	Call(init, kCommInit);
	CommPB port;
	port.code = CommCode("port");
	port.value = inPort;
	Call(port, kCommSetParam);
	CommPB brst;
	brst.code = CommCode("brst");
	Call(brst, kCommSetParam);
	// The leading byte is the length, 5 for the five letters.
	const uint8_t name[] = { 5, 'B', 'e', 'n', 'c', 'h' };
	CommPB start;
	start.lengthName = name;
	if (Call(start, kCommStartServer) != 0)
		std::_Exit(2);
	std::vector<std::unique_ptr<Peer>> peers;
	for (;;) {
		CommPB idle;
		Call(idle, kCommIdle);
		CommPB accept;
		if (Call(accept, kCommAccept) == 0 && accept.session) {
			peers.push_back(std::make_unique<Peer>());
			peers.back()->session = static_cast<CommSession*>(accept.session);
			StartRead(*peers.back());
		}
		for (auto& peer : peers) {
			// A positive result means still under way, as in the wait for kCommOpen. A finished
			// write, even a failed one, goes back to reading, but a read is answered only at 0, so
			// a session whose read failed falls silent.
			if (peer->writing && peer->write.result <= 0) {
				peer->writing = false;
				StartRead(*peer);
			} else if (!peer->writing && peer->read.result == 0) {
				std::memcpy(peer->out, peer->in, kMessage);
				StartWrite(*peer);
			}
		}
	}
}

void OldTransportRoundTrips(benchmark::State& ioState)
{
	std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz-oldtransport-bench-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	std::string certificate = (folder / "cert.pem").string();
	std::string key = (folder / "key.pem").string();
	ulmo::VRefPtr<ulmo::VTLSServerIdentity> identity;
	if (ulmo::EnsureServerIdentityFiles(certificate, key) != ulmo::VE_OK || ulmo::VTLSServerIdentity::Load(certificate, key, identity) != ulmo::VE_OK) {
		ioState.SkipWithError("no server identity");
		return;
	}
	Security security;
	security.SetServerIdentity(kProtocolTlsSession, identity);
	// The certificate is trusted by the hash of its own file. The object is filled before the
	// fork, so both processes start with the same settings.
	security.SetTrust({ ulmo::GetCertificateFileSHA256(certificate), {}, {} });
	uint16_t port = FreePort();
	pid_t server = ::fork();
	if (server == 0)
		Serve(security, port);
	double seconds = std::getenv("QZ_BENCH_SECONDS") ? std::atof(std::getenv("QZ_BENCH_SECONDS")) : 10;
	CommPB init;
	init.security = &security;
	Call(init, kCommInit);
	CommAddress* address = nullptr;
	// Each try sleeps 20 ms first, which also gives the child time to start; 100 tries sleep 2
	// seconds in all.
	for (int attempt = 0; attempt < 100 && !address; ++attempt) {
		::usleep(20000);
		address = ResolveAddress(("127.0.0.1:" + std::to_string(port)).c_str(), port);
	}
	std::vector<std::unique_ptr<Peer>> peers;
	for (int i = 0; i < kSessions; ++i) {
		auto peer = std::make_unique<Peer>();
		CommPB open;
		open.address = address;
		Call(open, kCommOpen);
		auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (open.result > 0 && std::chrono::steady_clock::now() < end) {
			CommPB idle;
			Call(idle, kCommIdle);
		}
		if (open.result != 0) {
			ioState.SkipWithError("the session did not open");
			break;
		}
		peer->session = static_cast<CommSession*>(open.session);
		peers.push_back(std::move(peer));
	}
	uint64_t trips = 0;
	for (auto _ : ioState) {
		for (auto& peer : peers)
			StartWrite(*peer);
		auto start = std::chrono::steady_clock::now();
		auto end = start + std::chrono::duration<double>(seconds);
		// Unless all 16 sessions are open, the loop runs no trips.
		while (peers.size() == kSessions && std::chrono::steady_clock::now() < end) {
			CommPB idle;
			Call(idle, kCommIdle);
			for (auto& peer : peers) {
				if (peer->writing && peer->write.result <= 0) {
					peer->writing = false;
					StartRead(*peer);
				} else if (!peer->writing && peer->read.result <= 0) {
					// A failed read still starts the next request but is not counted as a trip.
					if (peer->read.result == 0)
						++trips;
					StartWrite(*peer);
				}
			}
		}
		// Measured again because the last pass may run beyond the end: 500,000 trips in 10.002
		// seconds give about 49,990 a second, not 50,000.
		double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		ioState.counters["per_second"] = double(trips) / elapsed;
		ioState.counters["round_trips"] = double(trips);
	}
	::kill(server, SIGKILL);
	::waitpid(server, nullptr, 0);
	CommPB shutdown;
	Call(shutdown, kCommShutdown);
	DeleteCommAddress(address);
	std::filesystem::remove_all(folder);
}

} // namespace

// One iteration is enough, since the body itself runs for the chosen seconds. Real time is used
// because CPU time would leave out the waiting.
BENCHMARK(OldTransportRoundTrips)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
