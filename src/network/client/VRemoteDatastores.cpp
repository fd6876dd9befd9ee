// The datastores other servers serve: "_Qz_Open datastore" of type "Qz Server" names the
// server ("hostname", ADDRESS:PORT), the user and password it logs in with, and the trust its
// certificate is checked against ("certificateSHA256" or "caFile"; else the system's). The
// session logs in as a client does, the server's catalog is copied into the client's cache
// folder for that server and the base's records are the server's, each operation one engine
// request.

#include "database/application/RemoteDatastores.h"
#include "network/client/ClientVersions.h"
#include "network/client/NetworkLog.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzNetworkManager.h"
#include "network/client/VRemoteStructure.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

// The session a datastore's base works through; the base is closed before it goes.
class VRemoteDatastoreConnection final : public IRefCountable {
public:
	~VRemoteDatastoreConnection() override
	{
		fNetwork.reset();
		if (fSession)
			fSession->Close();
	}
	std::unique_ptr<VQzServerSession> fSession;
	std::unique_ptr<VQzNetworkManager> fNetwork;
};

std::string TextProperty(const VJSONObject& inObject, const char* inName)
{
	VString value;
	return inObject.GetPropertyAsString(VString(inName), value) ? value.ToUTF8() : std::string();
}

class VRemoteDatastoreOpener final : public IRemoteDatastoreOpener {
public:
	VError OpenRemoteDatastore(const VJSONObject& inRequest, const VString& inName, VRefPtr<CDBQzDatabase>& outBase, VRefPtr<IRefCountable>& outConnection) override
	{
		outBase = nullptr;
		outConnection = nullptr;
		VJSONValue value = inRequest.GetProperty(VString("connection"));
		VString type;
		// Without a server or a user to log in as nothing opens, and no error is raised.
		if (!value.IsObject() || !inRequest.GetPropertyAsString(VString("type"), type) || type != VString("Qz"))
			return VE_OK;
		const VJSONObject& connection = *value.GetObject();
		VServerLogin login;
		login.fAddress = TextProperty(connection, "hostname");
		login.fUserName = TextProperty(connection, "user");
		login.fPassword = TextProperty(connection, "password");
		login.fTrust.fPinSHA256 = TextProperty(connection, "certificateSHA256");
		login.fTrust.fCAFile = TextProperty(connection, "caFile");
		login.fTaskName = "Datastore " + inName.ToUTF8();
		VApplicationBuildInfo build;
		GetApplicationBuildInfo(build);
		login.fBuild = MakeClientBuild(build);
		if (login.fAddress.empty() || login.fUserName.empty())
			return VE_OK;
		VRefPtr<VRemoteDatastoreConnection> kept(new VRemoteDatastoreConnection, false);
		VValueBag answer;
		int16_t code = VQzServerSession::ConnectToServer(login, kept->fSession, answer);
		login.fPassword.assign(login.fPassword.size(), '\0');
		if (code != 0) {
			LogNetworkEvent(5, "Qz client, datastore of " + login.fAddress + " not opened: " + std::to_string(code));
			return MakeLanguageError(code);
		}
		kept->fNetwork = std::make_unique<VQzNetworkManager>(*kept->fSession);
		VString databaseName;
		answer.GetString("database_name", databaseName);
		std::filesystem::path folder = RetainClientCacheFolder(databaseName.ToUTF8(), login.fAddress, false);
		if (folder.empty())
			return VE_DBQZ_CANNOT_OPEN_FILE;
		// Each open datastore its own copy (an older copy of that number goes).
		static std::atomic<int> sOpened{ 0 };
		const std::string catalog = "Datastore_" + std::to_string(++sOpened) + ".QzCatalog";
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* opened = nullptr;
		if (VError err = manager->OpenRemoteDatabase(*kept->fNetwork, (folder / catalog).string(), &opened); err != VE_OK)
			return err;
		outBase = VRefPtr<CDBQzDatabase>(opened, false);
		outConnection = VRefPtr<IRefCountable>(kept.Get());
		return VE_OK;
	}
};

[[maybe_unused]] const bool sRemoteDatastoreOpenerInstalled = [] {
	static VRemoteDatastoreOpener sOpener;
	RemoteDatastoreOpenerSlot().Install(&sOpener);
	return true;
}();

} // namespace
