#pragma once

// The figures of the server's services on the monitor's pages: the database server's
// (its files, opening, addresses, port, secure connections, state, publication, version and
// page cache), the web server's and the web services', and the maintenance page's. Each
// object serves one kind; the server samples them from its database and its server, a remote
// monitor reads them from the update stream.

#include "monitor/data/VValueController.h"
#include "platform/base/VTime.h"

#include <atomic>
#include <vector>

class VValueController_DatabaseInfoProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG {
		kKindStructure = 41,
		kKindData = 42,
		kKindJournal = 43,
		kKindStartingDate = 44,
		kKindUptime = 45,
		kKindAddresses = 46,
		kKindPort = 47,
		kKindSecure = 48,
		kKindState = 49,
		kKindPublishing = 50,
		kKindVersion = 53,
		kKindCompiled = 54,
		kKindCacheMemory = 55,
	};
	static bool ServesKind(ulmo::sLONG inKind);
	// "HEX8 build N": the program's version word and its build number.
	static ulmo::VString MakeVersionText();

	explicit VValueController_DatabaseInfoProxy(ulmo::sLONG inKind);
	VValueController_DatabaseInfoProxy(const ulmo::VString& inName, ulmo::sLONG inKind);

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override;
	void GetTime(ulmo::VTime& outTime) const override;
	void GetRealList(std::vector<ulmo::Real>& outList) const override;
	ulmo::Real GetMinimum() const override { return 0.0; }
	ulmo::Real GetMaximum() const override;
	void GetUnit(ulmo::VString& outUnit) const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

private:
	bool SampleUptime();
	bool SampleCacheMemory(ulmo::uLONG inTime);

	ulmo::sLONG fKind;
	ulmo::VString fText;
	ulmo::sLONG fFigure = 0;
	ulmo::VTime fTime;
	ulmo::sLONG8 fMilliseconds = 0;
	std::vector<ulmo::VString> fAddresses;
	ulmo::Real fCacheUsed = 0;
	ulmo::Real fCacheTotal = 0;
};

// The web server's figures (65 to 81): its state, start and uptime, hits, web processes and
// page cache while it runs, and the settings it serves with: log file and format, launch at
// start, addresses, ports and secure connections. The state follows the server's started
// and stopped signals; the log figures are read again when the settings change.
class VValueController_WebServerProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG {
		kKindState = 65,
		kKindStartingDate = 66,
		kKindUptime = 67,
		kKindTotalHits = 70,
		kKindWebServiceHits = 71,
		kKindProcesses = 72,
		kKindCacheMemory = 73,
		kKindLogFile = 74,
		kKindLogFormat = 75,
		kKindNextLogBackup = 76,
		kKindLaunchAtStart = 77,
		kKindAddresses = 78,
		kKindPort = 79,
		kKindSecure = 80,
		kKindSecurePort = 81,
	};
	static bool ServesKind(ulmo::sLONG inKind);

	explicit VValueController_WebServerProxy(ulmo::sLONG inKind);
	VValueController_WebServerProxy(const ulmo::VString& inName, ulmo::sLONG inKind);

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override;
	void GetTime(ulmo::VTime& outTime) const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

protected:
	~VValueController_WebServerProxy() override;

private:
	void ConnectServerSignals();
	void OnServerState(bool inRunning);
	void ApplyPeriodRule();
	bool SampleText(const ulmo::VString& inText);
	bool SampleFigure(ulmo::sLONG inFigure);

	ulmo::sLONG fKind;
	// Set by the signals in the monitor task, read by the update stream's writers too.
	std::atomic<bool> fRunning{ false };
	bool fConnected = false;
	ulmo::VTime fTime;
	ulmo::sLONG8 fMilliseconds = 0;
	ulmo::sLONG fFigure = 0;
	ulmo::sLONG fSecondFigure = 0;
	ulmo::VString fText;
	bool fTimeKnown = false;
	std::vector<ulmo::VString> fAddresses;
};

// Whether the web services are published (82), with the web server's state.
class VValueController_WebServicesServerProxy : public VValueController {
public:
	static constexpr ulmo::sLONG kKind = 82;

	VValueController_WebServicesServerProxy();
	explicit VValueController_WebServicesServerProxy(const ulmo::VString& inName);

	ulmo::sLONG GetKind() const override { return kKind; }
	ulmo::sLONG GetValueType() const override { return kTypeLong; }
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override { return fPublished ? 1 : 0; }
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

protected:
	~VValueController_WebServicesServerProxy() override;

private:
	bool fWebRunning = false;
	bool fPublished = false;
	bool fKnown = false;
};

// The maintenance page's figures: the last verification and compaction with their status, the
// database's uptime, the last and next backup with its status and space, and the request
// log's switch and files.
class VValueController_MaintenanceInfoProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG {
		kKindLastVerification = 86,
		kKindLastVerificationStatus = 87,
		kKindLastCompaction = 88,
		kKindLastCompactionStatus = 89,
		kKindUptime = 90,
		kKindLastBackup = 91,
		kKindLastBackupStatus = 92,
		kKindNextBackup = 93,
		kKindBackupNeededSpace = 94,
		kKindBackupAvailableSpace = 95,
		kKindRequestLog = 96,
		kKindRequestLogUptime = 97,
		kKindRequestLogStatus = 98,
	};
	static bool ServesKind(ulmo::sLONG inKind);

	explicit VValueController_MaintenanceInfoProxy(ulmo::sLONG inKind);
	VValueController_MaintenanceInfoProxy(const ulmo::VString& inName, ulmo::sLONG inKind);

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::sLONG GetLong() const override;
	ulmo::Real GetReal() const override;
	void GetTime(ulmo::VTime& outTime) const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

private:
	bool SampleTime(const ulmo::VTime& inTime);
	bool SampleLong(ulmo::sLONG inFigure);
	bool SampleReal(ulmo::Real inFigure);

	ulmo::sLONG fKind;
	ulmo::VTime fTime;
	ulmo::sLONG fFigure = 0;
	ulmo::Real fReal = 0.0;
	ulmo::sLONG8 fMilliseconds = 0;
	bool fKnown = false;
};
