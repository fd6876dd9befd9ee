// A server made before the application it serves opens: it listens only once it is given
// that application, on the address it was made with.

#include "ServerFixture.h"

#include "database/opening/VDatabaseStartupParameters.h"
#include "network/client/ServerLogin.h"
#include "platform/base/VValueBag.h"

namespace nettest {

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
	early->SetServedApplication(served, *fIdentity, *fPasswords);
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

} // namespace nettest
