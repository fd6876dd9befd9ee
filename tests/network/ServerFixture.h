#pragma once

// A server on a free loopback port with three users of a password file, "ann" (user 1, the
// designer), "bob" (user 2, the administrator) and "cal", its certificate pinned by the logins
// the tests make.

#include "network/client/NetworkLayer.h"
#include "network/client/ServerMessages.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzConnection.h"
#include "network/server/AccessRules.h"
#include "network/server/VQzServer.h"
#include "network/users/VPasswordFileUsers.h"
#include "platform/base/VString.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <crypt.h>
#include <cstdio>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

using namespace ulmo;

inline std::string Bcrypt(const char* inPassword)
{
	char setting[CRYPT_GENSALT_OUTPUT_SIZE];
	crypt_data data{};
	if (!::crypt_gensalt_rn("$2b$", 4, nullptr, 0, setting, int(sizeof setting)))
		return {};
	const char* hash = ::crypt_rn(inPassword, setting, &data, int(sizeof data));
	return hash ? hash : "";
}

class ServerSession : public ::testing::Test {
protected:
	void SetUp() override
	{
		fCertificate = fFolder.Path("cert.pem");
		fKey = fFolder.Path("key.pem");
		ASSERT_EQ(EnsureServerIdentityFiles(fCertificate, fKey), VE_OK);
		ASSERT_EQ(VTLSServerIdentity::Load(fCertificate, fKey, fIdentity), VE_OK);
		std::string users = fFolder.Path("users");
		{
			std::ofstream file(users);
			file << "ann:" << Bcrypt("secret") << "\nbob:" << Bcrypt("other") << "\ncal:" << Bcrypt("third") << "\n";
		}
		::chmod(users.c_str(), 0600);
		fPasswords = std::make_unique<VPasswordFileUsers>(users);
		ASSERT_EQ(fPasswords->GetUserCount(), 3u);
		VQzServerSettings settings;
		settings.fListenIP = "127.0.0.1";
		settings.fPort = 0;
		settings.fDatabaseName = "Shop";
		ConfigureServer(settings);
		fServer = std::make_unique<VQzServer>(settings, *fIdentity, *fPasswords, &fFilter);
		ASSERT_EQ(fServer->Start(), VE_OK);
		fAddress = "127.0.0.1:" + std::to_string(fServer->GetPort());
		fTrust.fPinSHA256 = GetCertificateFileSHA256(fCertificate);
		ASSERT_EQ(fTrust.fPinSHA256.size(), 64u);
	}
	// What a fixture of its own changes in the server's settings.
	virtual void ConfigureServer(VQzServerSettings& /*ioSettings*/) {}
	void TearDown() override
	{
		fServer.reset();
		SetAllowDenyEntries({ "+*" });
	}

	VServerLogin Login(const char* inUser, const char* inPassword, const char* inPeerID = "")
	{
		VServerLogin login;
		login.fAddress = fAddress;
		login.fUserName = inUser;
		login.fPassword = inPassword;
		login.fPersistentPeerID = inPeerID;
		login.fTrust = fTrust;
		login.fTimeoutMs = 5000;
		return login;
	}

	// A connection through the handshake and nothing more.
	VQzConnection* OpenUnlogged()
	{
		VQzConnection* connection = nullptr;
		EXPECT_EQ(OpenServerConnection(fAddress, fTrust, VUUID::Generate(), 5000, &connection), 0);
		return connection;
	}

	static int16_t Ask(VQzConnection* inConnection, int16_t inCode, const std::vector<uBYTE>& inBody = {})
	{
		VQzClientRequest request(inConnection, inCode, false, false);
		if (!inBody.empty()) {
			EXPECT_EQ(request.GetOutputStream()->PutData(inBody.data(), inBody.size()), VE_OK);
		}
		request.SendRequest();
		return request.GetErrorCode();
	}

	nlohmann::json Sessions() const { return nlohmann::json::parse(fServer->GetSessionsJSON()); }

	qztest::TempFolder fFolder{ "qz-wire" };
	std::string fCertificate;
	std::string fKey;
	VRefPtr<VTLSServerIdentity> fIdentity;
	std::unique_ptr<VPasswordFileUsers> fPasswords;
	VAccessRulesFilter fFilter;
	std::unique_ptr<VQzServer> fServer;
	std::string fAddress;
	VTLSTrust fTrust;
};

// An executor of pushed boxes that does nothing with them.
class VIgnoringExecutor : public IServerMessageExecutor {
public:
	void ExecuteBox(const VServerMessageBox&) override {}
};

// The established TCP connections to the port, as the system counts them (both ends on this
// host: each connection is counted once, from the client's side).
inline int EstablishedTo(uint16_t inPort)
{
	std::string command = "ss -Htn state established '( dport = :" + std::to_string(inPort) + " )' 2>/dev/null | wc -l";
	FILE* pipe = ::popen(command.c_str(), "r");
	if (!pipe)
		return -1;
	int count = -1;
	if (std::fscanf(pipe, "%d", &count) != 1)
		count = -1;
	::pclose(pipe);
	return count;
}

} // namespace nettest
