#pragma once

// A Kerberos realm of its own for the tests of the negotiate handshake: QZ.TEST with alice and
// HTTP/localhost, its KDC running from a temporary folder on a free port, the environment
// pointing the GSS-API library at it (the server's keytab through KRB5_KTNAME, alice's ticket
// in a cache of the folder). Not ready where the Kerberos tools are missing.

#include "platform/wire/negotiate/VNegotiate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <utility>
#include <vector>

namespace qztest {

using namespace ulmo;

inline bool HasKerberosTool(const char* inName)
{
	return std::system((std::string("command -v ") + inName + " >/dev/null 2>&1").c_str()) == 0;
}

inline int FreeKdcPort()
{
	const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	int port = 0;
	if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
		port = ntohs(address.sin_port);
	::close(fd);
	return port;
}

// A realm QZ.TEST with alice and HTTP/localhost, its KDC running, the environment pointing the
// library at it. Skipped where the Kerberos tools are missing.
class Realm {
public:
	Realm()
		: fFolder(std::filesystem::temp_directory_path() / ("qz-realm-" + std::to_string(getpid())))
	{
		if (!IsNegotiateAvailable() || !HasKerberosTool("krb5kdc") || !HasKerberosTool("kdb5_util") || !HasKerberosTool("kadmin.local") || !HasKerberosTool("kinit"))
			return;
		std::filesystem::create_directories(fFolder);
		const std::string folder = fFolder.string();
		const int port = FreeKdcPort();
		std::ofstream(fFolder / "krb5.conf") << "[libdefaults]\n default_realm = QZ.TEST\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
											  "[realms]\n QZ.TEST = {\n  kdc = 127.0.0.1:" << port << "\n }\n[domain_realm]\n localhost = QZ.TEST\n";
		std::ofstream(fFolder / "kdc.conf") << "[kdcdefaults]\n kdc_listen = 127.0.0.1:" << port << "\n kdc_tcp_listen = 127.0.0.1:" << port << "\n"
											 "[realms]\n QZ.TEST = {\n  database_name = " << folder << "/principal\n  key_stash_file = " << folder << "/stash\n  acl_file = " << folder << "/kadm5.acl\n }\n";
		Set("KRB5_CONFIG", folder + "/krb5.conf");
		Set("KRB5_KDC_PROFILE", folder + "/kdc.conf");
		Set("KRB5_KTNAME", "FILE:" + folder + "/http.keytab");
		Set("KRB5CCNAME", "FILE:" + folder + "/ccache");
		const std::string quiet = " >>" + folder + "/setup.log 2>&1";
		if (std::system(("kdb5_util create -s -r QZ.TEST -P master-secret" + quiet).c_str()) != 0
			|| std::system(("kadmin.local -q 'addprinc -pw alice-secret alice'" + quiet).c_str()) != 0
			|| std::system(("kadmin.local -q 'addprinc -randkey HTTP/localhost'" + quiet).c_str()) != 0
			|| std::system(("kadmin.local -q 'ktadd -k " + folder + "/http.keytab HTTP/localhost'" + quiet).c_str()) != 0
			|| std::system(("krb5kdc -P " + folder + "/kdc.pid" + quiet).c_str()) != 0)
			return;
		// The KDC forks into the background: alice's login is tried until it answers.
		for (int attempt = 0; attempt < 100 && !fReady; ++attempt) {
			fReady = std::system(("echo alice-secret | kinit alice" + quiet).c_str()) == 0;
			if (!fReady)
				usleep(50 * 1000);
		}
	}
	~Realm()
	{
		std::ifstream pid(fFolder / "kdc.pid");
		pid_t kdc = 0;
		if (pid >> kdc && kdc > 0)
			::kill(kdc, SIGTERM);
		for (const auto& [name, value] : fSaved) {
			if (value.fHasValue)
				setenv(name.c_str(), value.fText.c_str(), 1);
			else
				unsetenv(name.c_str());
		}
		std::error_code ignored;
		std::filesystem::remove_all(fFolder, ignored);
	}
	bool IsReady() const { return fReady; }
	void ForgetTicket() { (void)std::system("kdestroy >/dev/null 2>&1"); }
	bool TakeTicket() { return std::system(("echo alice-secret | kinit alice >>" + fFolder.string() + "/setup.log 2>&1").c_str()) == 0; }

private:
	struct Saved {
		bool fHasValue;
		std::string fText;
	};
	void Set(const std::string& inName, const std::string& inValue)
	{
		const char* old = std::getenv(inName.c_str());
		fSaved.emplace_back(inName, Saved{ old != nullptr, old ? old : "" });
		setenv(inName.c_str(), inValue.c_str(), 1);
	}

	std::filesystem::path fFolder;
	std::vector<std::pair<std::string, Saved>> fSaved;
	bool fReady = false;
};

inline Realm& SharedRealm()
{
	static Realm sRealm;
	return sRealm;
}

} // namespace qztest
