#pragma once

// The process-wide pool of PHP interpreters: started on consecutive ports of a loopback
// address from the database's PHP settings ("com.qz/php") or their overrides, one FastCGI
// client each, handed to one PHP call at a time, restarted before their request quota and
// stopped together. An address that is not a loopback one starts nothing: FastCGI has no
// authentication, and whoever reaches the port would run PHP as us.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VString.h"
#include "platform/link/VEnvironmentVariables.h"
#include "web/php/VFastCGI.h"
#include "web/php/VFastCGILauncher.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VValueBag;
}

// What a PHP call takes of its database and process.
struct PHPCallSite {
	const ulmo::VValueBag* fSettings = nullptr; // the database's settings; null for none
	ulmo::VString fPidFolder; // POSIX path of the database's "php" folder of pid files
	ulmo::VString fResourcesFolder; // POSIX path of the database's Resources folder
	const ulmo::VEnvironmentVariables* fEnvironment = nullptr; // the calling process's
};

enum EPHPSetting : ulmo::sLONG {
	kPHPExternalInterpreter = -1000,
	kPHPAddress = -1002,
	kPHPPort = -1003,
	kPHPChildren = -1004,
	kPHPMaxRequests = -1005,
	kPHPDynamicInterpreter = -1006
};

class VPHPFastCGIHandler {
public:
	static VPHPFastCGIHandler& Get();

	// The override when set, else the database's setting with its default.
	bool GetSettingBoolean(ulmo::sLONG inNumber, const ulmo::VValueBag* inSettings);
	ulmo::sLONG GetSettingLong(ulmo::sLONG inNumber, const ulmo::VValueBag* inSettings);
	void GetSettingString(ulmo::sLONG inNumber, const ulmo::VValueBag* inSettings, ulmo::VString& outValue);
	void SetSetting(ulmo::sLONG inNumber, ulmo::sLONG inValue);
	void SetSetting(ulmo::sLONG inNumber, const ulmo::VString& inValue);
	void ResetOverrides();

	// True when interpreters exist or one started.
	bool StartInterpreters(const PHPCallSite& inSite);
	// The client of a free interpreter, one reference for the caller; null after 10 s.
	VFastCGI* AcquireClient(const PHPCallSite& inSite);
	void ReleaseClient(VFastCGI* inClient);
	void StopAll();
	void SetClientTimeout(ulmo::sLONG inMilliseconds);

	// The pid of the interpreter of a port, -1 when none runs there.
	pid_t GetInterpreterProcessID(uint16_t inPort);

	// At the program's exit: every interpreter process is ended.
	void KillAtExit();

private:
	VPHPFastCGIHandler() = default;

	VFastCGILauncher* CreateLauncher(uint16_t inPort, const PHPCallSite& inSite);
	VFastCGI* CreateClient(uint16_t inPort);
	bool StartLauncher(VFastCGILauncher& ioLauncher, const PHPCallSite& inSite);
	bool StartOn(uint16_t inPort, const PHPCallSite& inSite);
	// Under the lock: a launcher past its quota restarted, its port's client disconnected.
	void RestartWornLauncher(VFastCGILauncher& ioLauncher);

	ulmo::VCriticalSection fLock;
	std::map<uint16_t, std::unique_ptr<VFastCGILauncher>> fLaunchers;
	std::map<uint16_t, ulmo::VRefPtr<VFastCGI>> fClients;
	uint16_t fFreePort = 0;
	ulmo::sLONG fClientTimeout = VFastCGI::kDefaultTimeout;
	std::vector<std::string> fForcedIniValues;
	ulmo::sLONG fExternalOverride = -1;
	ulmo::VString fAddressOverride;
	uint16_t fPortOverride = 0;
	ulmo::sLONG fChildrenOverride = 0;
	ulmo::sLONG fMaxRequestsOverride = 0;
	ulmo::sLONG fDynamicOverride = -1;
	ulmo::sLONG fLaunchedCount = 0;
	uint16_t fNextPort = 0;
	ulmo::sLONG fProcessLimit = 0;
	ulmo::VString fInterpreterPath;
	std::string fAddress;
	ulmo::sLONG fRequestQuota = 0;
	std::string fPhpIniPath;
};

// The interpreter: php-cgi of the program's PHP folder when there is one, else the system's;
// both paths empty when there is none.
void GetInterpreterPaths(ulmo::VString& outNativePath, ulmo::VString& outPosixPath);
// Whether the address is one of this machine's loopback addresses (or "localhost").
bool IsLoopbackAddress(const std::string& inAddress);
