// The web settings' client certificates folder presented by the HTTP client to an
// `openssl s_server -Verify 1`, which refuses a client without one: presented when "key.pem"
// is its owner's alone, the folder ignored (and said so) when others may read the key.

#include "platform/wire/SslFramework.h"
#include "platform/wire/client/ClientCertificateSource.h"
#include "platform/wire/client/VHTTPClient.h"
#include "platform/base/VFolder.h"
#include "support/HTTPTestServers.h"
#include "web/server/VClientCertChainSource.h"
#include "web/server/VWebSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

bool Run(const std::string& inCommand)
{
	return qztest::RunCommand(inCommand + " >/dev/null 2>&1").fStatus == 0;
}

// A CA, a client certificate it signed (CN qz-client) in "ClientCertificatesFolder", and the
// server's own certificate for 127.0.0.1.
bool MakeCertificates(const qztest::TempFolder& inFolder)
{
	const std::string folder = inFolder.Path("ClientCertificatesFolder");
	fs::create_directories(folder);
	auto q = [](const std::string& inPath) { return qztest::Quote(inPath); };
	return Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA -keyout " + q(inFolder.Path("ca.key")) + " -out " + q(inFolder.Path("ca.pem")))
		&& Run("openssl req -newkey rsa:2048 -nodes -subj /CN=qz-client -keyout " + q(folder + "/key.pem") + " -out " + q(inFolder.Path("client.csr")))
		&& Run("openssl x509 -req -days 2 -in " + q(inFolder.Path("client.csr")) + " -CA " + q(inFolder.Path("ca.pem")) + " -CAkey " + q(inFolder.Path("ca.key")) + " -CAcreateserial -out " + q(folder + "/cert.pem"))
		&& Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + q(inFolder.Path("server.key")) + " -out " + q(inFolder.Path("server.pem")));
}

// The server refuses a client without a certificate in the handshake (TLS 1.2) or right
// after it (TLS 1.3).
bool IsRefused(sLONG inError)
{
	return inError == kHTTPClientErrorSecureConnection || inError == kHTTPClientErrorFailed;
}

sLONG Get(const std::string& inURL, std::string& outBody)
{
	VHTTPClient client;
	client.SetConnectionTimeout(10);
	client.SetReadWriteTimeout(10);
	VString url;
	url.FromUTF8(inURL);
	client.Init(url, VString(), false, false);
	const sLONG error = client.Send(HTTP_GET);
	outBody = client.GetResponseBody();
	return error;
}

} // namespace

TEST(ClientCertificates, TheFoldersCertificateIsPresentedOnlyWhenItsKeyIsTheOwnersAlone)
{
	qztest::TempFolder tls("qz-client-certificates");
	ASSERT_TRUE(MakeCertificates(tls));
	const int port = qztest::FreePort();
	qztest::LocalPeer server;
	ASSERT_TRUE(server.Start({ "openssl", "s_server", "-Verify", "1", "-www", "-accept", std::to_string(port), "-cert", tls.Path("server.pem"), "-key", tls.Path("server.key"), "-CAfile", tls.Path("ca.pem") },
		tls.Path("s_server.out")));
	ASSERT_TRUE(qztest::WaitUntil([&] { return qztest::IsListening(port); }));
	SslFramework::SetExtraCert(qztest::ReadFile(tls.Path("server.pem")));
	VClientCertChainSource& source = VWebSettings::Get().GetClientCertChainSource();
	StServiceInstaller<IClientCertificateSource> installed(ClientCertificateSourceSlot(), &source);
	const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
	const fs::path key = tls.Path("ClientCertificatesFolder/key.pem");
	VString folderPath;
	folderPath.FromUTF8(tls.Path("ClientCertificatesFolder") + "/");
	VRefPtr<VFolder> folder(new VFolder(folderPath), false);

	std::string body;
	EXPECT_TRUE(IsRefused(Get(url, body))) << "no folder: no certificate, refused";

	fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
	VWebSettings::Get().SetClientCertificatesFolder(folder.Get());
	ASSERT_EQ(Get(url, body), 0);
	EXPECT_NE(body.find("Client certificate"), std::string::npos) << body;
	EXPECT_NE(body.find("Subject: CN=qz-client"), std::string::npos) << body;
	EXPECT_NE(qztest::ReadFile(tls.Path("s_server.out")).find("depth=0 CN = qz-client"), std::string::npos);

	// A key the group may read is not used, and the log says why.
	fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
	testing::internal::CaptureStderr();
	VWebSettings::Get().SetClientCertificatesFolder(folder.Get());
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find("key.pem may be read by others"), std::string::npos) << said;
	EXPECT_TRUE(IsRefused(Get(url, body)));
	EXPECT_TRUE(source.GetClientCertificate().IsEmpty());

	// A link in the key's place is not followed, whatever it points at.
	fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
	fs::rename(key, tls.Path("real-key.pem"));
	fs::create_symlink(tls.Path("real-key.pem"), key);
	testing::internal::CaptureStderr();
	VWebSettings::Get().SetClientCertificatesFolder(folder.Get());
	(void)testing::internal::GetCapturedStderr();
	EXPECT_TRUE(source.GetClientCertificate().IsEmpty());

	VWebSettings::Get().SetClientCertificatesFolder(nullptr);
	SslFramework::ResetToSecureDefaults();
}
