#pragma once

// The figures of the server's services on the monitor's pages: the database server's
// (structure and data file names, port, secure connections, state, publication) and the
// maintenance page's request log switch. Each object serves one kind; the server samples them
// from its database and its server, a remote monitor reads them from the update stream.

#include "monitor/data/VValueController.h"
#include "platform/base/VTime.h"

class VValueController_DatabaseInfoProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG {
		kKindStructure = 41,
		kKindData = 42,
		kKindPort = 47,
		kKindSecure = 48,
		kKindState = 49,
		kKindPublishing = 50,
	};
	static bool ServesKind(ulmo::sLONG inKind);

	explicit VValueController_DatabaseInfoProxy(ulmo::sLONG inKind);
	VValueController_DatabaseInfoProxy(const ulmo::VString& inName, ulmo::sLONG inKind);

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

private:
	ulmo::sLONG fKind;
	ulmo::VString fText;
	ulmo::sLONG fFigure = 0;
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
