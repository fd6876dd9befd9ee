#pragma once

// Local peers for the HTTP client's tests, each started on 127.0.0.1 and stopped with its
// object: the python3 echo server of tests/fixtures/http (plain or TLS), `openssl s_server`,
// and tinyproxy. Readiness waits are bounded; nothing here reaches beyond the loopback.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qztest {

// A child process started without a shell, ended with SIGTERM by the destructor.
class LocalPeer {
public:
	LocalPeer() = default;
	LocalPeer(const LocalPeer&) = delete;
	LocalPeer& operator=(const LocalPeer&) = delete;
	~LocalPeer() { Stop(); }

	bool Start(const std::vector<std::string>& inArguments, const std::string& inOutputFile)
	{
		std::vector<char*> argv;
		for (const std::string& a : inArguments)
			argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 1, inOutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
		posix_spawn_file_actions_adddup2(&actions, 1, 2);
		int failed = posix_spawnp(&fPid, argv[0], &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		if (failed)
			fPid = -1;
		return fPid > 0;
	}

	void Stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGTERM);
		int status = 0;
		waitpid(fPid, &status, 0);
		fPid = -1;
	}

private:
	pid_t fPid = -1;
};

// Whether something accepts connections on 127.0.0.1:port.
inline bool IsListening(int inPort)
{
	int s = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(inPort));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
	close(s);
	return ok;
}

// A port that was free a moment ago.
inline int FreePort()
{
	int s = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
	close(s);
	return ntohs(address.sin_port);
}

// Polls up to ten seconds.
template <class Ready>
bool WaitUntil(Ready inReady)
{
	for (int i = 0; i < 200; ++i) {
		if (inReady())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return false;
}

// A self-signed certificate for 127.0.0.1 (cert.pem, key.pem in the folder).
inline bool MakeTestCertificate(const TempFolder& inFolder)
{
	std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + Quote(inFolder.Path("key.pem")) + " -out " + Quote(inFolder.Path("cert.pem")) + " >/dev/null 2>&1";
	return RunCommand(command).fStatus == 0;
}

// The echo server; with a certificate folder it speaks TLS.
class EchoServer {
public:
	explicit EchoServer(const TempFolder* inTLS = nullptr)
	{
		std::vector<std::string> arguments = { "python3", std::string(QZ_FIXTURES_DIR) + "/http/echo_server.py", fFolder.Path("port"), fFolder.Path("log") };
		if (inTLS)
			arguments.insert(arguments.end(), { "--tls", inTLS->Path("cert.pem"), inTLS->Path("key.pem") });
		fScheme = inTLS ? "https" : "http";
		if (fPeer.Start(arguments, fFolder.Path("out")) && WaitUntil([&] { return std::filesystem::exists(fFolder.Path("port")); }))
			fPort = std::stoi(ReadFile(fFolder.Path("port")));
	}
	int Port() const { return fPort; }
	std::string URL(const std::string& inPath) const { return fScheme + "://127.0.0.1:" + std::to_string(fPort) + inPath; }
	// One JSON line per request received.
	std::string Log() const { return ReadFile(fFolder.Path("log")); }
	size_t CountRequests() const
	{
		std::string log = Log();
		return size_t(std::count(log.begin(), log.end(), '\n'));
	}

private:
	TempFolder fFolder{ "qz-echo" };
	LocalPeer fPeer;
	std::string fScheme;
	int fPort = 0;
};

// `openssl s_server -www` with the folder's certificate.
class TLSServer {
public:
	explicit TLSServer(const TempFolder& inTLS)
	{
		fPort = FreePort();
		if (!fPeer.Start({ "openssl", "s_server", "-www", "-accept", std::to_string(fPort), "-cert", inTLS.Path("cert.pem"), "-key", inTLS.Path("key.pem") }, inTLS.Path("s_server.out"))
			|| !WaitUntil([&] { return IsListening(fPort); }))
			fPort = 0;
	}
	int Port() const { return fPort; }

private:
	LocalPeer fPeer;
	int fPort = 0;
};

// tinyproxy asking for Basic credentials user:secret.
class ProxyServer {
public:
	ProxyServer()
	{
		fPort = FreePort();
		WriteFile(fFolder.Path("tinyproxy.conf"), "Port " + std::to_string(fPort) + "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nLogLevel Info\nLogFile \"" + fFolder.Path("tinyproxy.log") + "\"\nBasicAuth user secret\nDisableViaHeader Yes\n");
		if (!fPeer.Start({ "tinyproxy", "-d", "-c", fFolder.Path("tinyproxy.conf") }, fFolder.Path("out")) || !WaitUntil([&] { return IsListening(fPort); }))
			fPort = 0;
	}
	int Port() const { return fPort; }
	std::string Log() const { return ReadFile(fFolder.Path("tinyproxy.log")) + ReadFile(fFolder.Path("out")); }

private:
	TempFolder fFolder{ "qz-proxy" };
	LocalPeer fPeer;
	int fPort = 0;
};

} // namespace qztest
