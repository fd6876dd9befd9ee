// The client/server layer's part of opening a server's application (OpenRemoteStructure): the
// start-up parameters' server, user and trust give the login; the structure's resources come
// into the database's cache folder and its records are the server's, through a remote engine
// base over a copy of the server's catalog.

#include "database/opening/RemoteStructureOpening.h"
#include "database/opening/VApplicationOpening.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "network/client/ClientFolders.h"
#include "network/client/ClientUpgrade.h"
#include "network/client/ClientVersions.h"
#include "network/client/NetworkFatalError.h"
#include "network/client/VRemoteStructure.h"
#include "network/client/VSessionServerRequests.h"
#include "platform/base/VServiceSlot.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/CPseudoResClientServer.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <string>

using namespace ulmo;

namespace {

// While the application is open the language's and the database's server requests travel on
// its session (the program's stand-in had no server).
// 0, the error's code, or -1 for an error without one.
int16_t ResultCode(VError inError)
{
	if (inError == VE_OK)
		return 0;
	const auto code = int16_t(NATIVE_ERRCODE_FROM_VERROR(inError));
	return code != 0 ? code : int16_t(-1);
}

class VRemoteApplicationSession final : public IRemoteStructureSession {
public:
	VRemoteApplicationSession(std::unique_ptr<VRemoteStructure> inStructure, VQzNetworkManager& inNetwork)
		: fStructure(std::move(inStructure))
		, fRequests(inNetwork)
		, fInstalled(ServerRequestsSlot(), &fRequests)
	{}
	void Idle() override { (void)fStructure->Idle(); }
	int16_t NotifyResourcesFolderChanged(bool inNow) override
	{
		VResourceFolderNotificationManager_Remote* manager = fStructure->GetResourceFolderNotificationManager();
		return manager ? ResultCode(manager->NotifyServer(inNow)) : int16_t(-1);
	}
	int16_t ReadResourcesFile(const std::string& inName, std::string& outBytes) override { return ResultCode(fStructure->ReadResourcesFile(inName, outBytes)); }
	int16_t WriteResourcesFile(const std::string& inName, const std::string& inBytes) override { return ResultCode(fStructure->WriteResourcesFile(inName, inBytes)); }
	void AttachDatabase(VQzDatabase* inDatabase) override { fStructure->StartListening(inDatabase); }
	VUUID GetClientUUID() const override { return fStructure->GetSession().GetClientUUID(); }
	sLONG8 GetServerTimeDifference() const override { return fStructure->GetServerTimeDifference(); }
	VError SendSessionBag(VValueBag& ioBag, bool inAddUser) override { return fStructure->SendSessionBag(ioBag, inAddUser); }

private:
	std::unique_ptr<VRemoteStructure> fStructure;
	VSessionServerRequests fRequests;
	StServiceInstaller<IServerRequests> fInstalled;
	VNetworkFailureWatch fWatch;
};

class VRemoteStructureOpener final : public IRemoteStructureOpener {
public:
	bool OpenRemoteStructure(const VDatabaseStartupParameters& inParameters, CPseudoResManager& ioResources, VRemoteStructureOpened& outOpened, std::string& outReason) override
	{
		VRemoteStructureOptions options;
		VServerLogin& login = options.fLogin;
		login.fAddress = inParameters.GetServerPath().ToUTF8();
		VString user;
		VString password;
		VString digest;
		inParameters.GetUserStrings(user, password, digest);
		login.fUserName = user.ToUTF8();
		login.fPassword = password.ToUTF8();
		login.fTrust.fPinSHA256 = inParameters.GetServerCertificatePin().ToUTF8();
		login.fTrust.fCAFile = inParameters.GetServerCAFile().ToUTF8();
		VApplicationBuildInfo build;
		GetApplicationBuildInfo(build);
		login.fBuild = MakeClientBuild(build);
		login.fMayUpgrade = true;
		VString peerID;
		(void)GetLocalPersistentPeerId(peerID);
		login.fPersistentPeerID = peerID.ToUTF8();
		VString name;
		inParameters.GetServerDatabaseName(name);
		options.fDatabaseName = name.ToUTF8();
		options.fClearCache = inParameters.GetClearCacheFolder();
		std::unique_ptr<VRemoteStructure> structure;
		std::string folder;
		if (int16_t code = VRemoteStructure::Open(options, ioResources, structure, &folder); code != 0) {
			if (code == kUpgradeStarted) {
				// The updater runs and the application quits: nothing to tell.
				outReason = "the application is being updated from the server";
				SetOpenStatus(kOpenStatusCancelled);
				return false;
			}
			if (const char* refusal = CompatibilityRefusalText(code); *refusal)
				outReason = std::string(refusal) + ": " + std::to_string(code);
			else
				outReason = folder.empty() ? "connection, login or resources: " + std::to_string(code) : "the server's \"" + folder + "\" folder could not be copied: " + std::to_string(code);
			// The refusal is the user's to read, then the opening's own error naming the
			// server's database (the opening adds none once an error is pending).
			VString message;
			message.FromUTF8(outReason);
			PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(code), message, VString()));
			VRefPtr<VValueBag> opening(new VValueBag, false);
			opening->SetString("database_name", name);
			PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(kErrorDatabaseNotOpened), VString(), VString(), opening.Get()));
			return false;
		}
		VError error = VE_OK;
		CDBQzDatabase* base = structure->OpenEngineBase(error);
		if (!base) {
			outReason = "engine base: error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(error));
			return false;
		}
		outOpened.fContainer = structure->GetContainer();
		outOpened.fEngineBase = base;
		outOpened.fStructureFile = structure->GetStructureFile().string();
		outOpened.fServerAnswer = &structure->GetServerAnswer();
		VQzNetworkManager* network = structure->GetNetworkManager();
		outOpened.fSession = std::make_unique<VRemoteApplicationSession>(std::move(structure), *network);
		return true;
	}
};

[[maybe_unused]] const bool sRemoteStructureOpenerInstalled = [] {
	static VRemoteStructureOpener sOpener;
	RemoteStructureOpenerSlot().Install(&sOpener);
	return true;
}();

} // namespace
