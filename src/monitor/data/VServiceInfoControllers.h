#pragma once

// The figures of the server's services on the monitor's pages: the database server's
// (structure and data file names, port, secure connections, state, publication) and the
// maintenance page's request log switch. Each object serves one kind; the server samples them
// from its database and its server, a remote monitor reads them from the update stream.

#include "monitor/data/VValueController.h"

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

class VValueController_MaintenanceInfoProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG { kKindRequestLog = 96 };
	static bool ServesKind(ulmo::sLONG inKind) { return inKind == kKindRequestLog; }

	explicit VValueController_MaintenanceInfoProxy(ulmo::sLONG inKind);
	VValueController_MaintenanceInfoProxy(const ulmo::VString& inName, ulmo::sLONG inKind);

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override { return ServesKind(fKind) ? kTypeLong : kTypeUnknown; }
	ulmo::sLONG GetLong() const override { return fLogging ? 1 : 0; }
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

private:
	ulmo::sLONG fKind;
	bool fLogging = false;
	bool fKnown = false;
};
