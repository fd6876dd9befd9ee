#pragma once

// The monitor's users list: one object of nine values for every user with an open session on
// the server (name, machine, session, machine type, address, login date, connection type,
// processor time and activity of its processes). A user leaves the list at the tick after
// its session ended.

#include "monitor/data/VObjectController.h"
#include "monitor/data/VObjectsArrayController.h"
#include "monitor/data/VValueController.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"

#include <vector>

class VQzServerDataController;
class VQzServerUser;
class VQzServerUserManager;

class VValueController_UserProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG {
		kKindName = 30,
		kKindMachineName = 31,
		kKindSessionName = 32,
		kKindMachineType = 33,
		kKindAddress = 34,
		kKindLoginDate = 35,
		kKindConnectionType = 38,
		kKindProcessorTime = 39,
		kKindActivity = 40,
	};
	static bool ServesKind(ulmo::sLONG inKind) { return inKind >= kKindName && inKind <= kKindActivity; }

	VValueController_UserProxy(const ulmo::VString& inName, ulmo::sLONG inKind, VQzServerUser* inUser);
	explicit VValueController_UserProxy(ulmo::sLONG inKind);

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override;
	ulmo::Real GetReal() const override;
	void GetTime(ulmo::VTime& outTime) const override;
	void AddLong(ulmo::sLONG inDelta) override;
	void AddReal(ulmo::Real inDelta) override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

private:
	~VValueController_UserProxy() override;

	// A text figure: taken when it is not empty and differs; then sampled no more when
	// inFinal.
	bool TakeText(ulmo::VString& ioField, const std::string& inText, bool inFinal);

	ulmo::sLONG fKind;
	ulmo::VRefPtr<VQzServerUser> fServerUser;
	ulmo::VString fUserName;
	ulmo::VString fMachineName;
	ulmo::VString fSessionName;
	ulmo::VString fAddress;
	bool fLoginKnown = false;
	ulmo::VTime fLoginTime;
	ulmo::sLONG fProcessorTime = 0;
	ulmo::Real fActivity = 0;
	ulmo::sLONG fReportedProcessorTime = -1;
	ulmo::Real fReportedActivity = 0;
	ulmo::sLONG fMachineType = 0;
};

class VObjectController_User : public VObjectController {
public:
	VObjectController_User();
	explicit VObjectController_User(VQzServerUser* inUser);

	bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion) override;
	void CheckEnded() override;
	ulmo::sLONG GetKind() const override { return kKindUser; }
	ulmo::sLONG GetValueCount() const override { return 9; }

	VQzServerUser* GetServerUser() const { return fServerUser.Get(); }
	// Retained for the caller, or null (a user read from a stream).
	VQzServerUser* RetainServerUser() const;
	bool IsForServerUser(const VQzServerUser* inUser) const { return fServerUser && fServerUser.Get() == inUser; }
	// What the user's processes add to its figures, or take back when they leave it.
	void AddProcessorTime(ulmo::sLONG inDelta);
	void AddActivity(ulmo::Real inDelta);

private:
	~VObjectController_User() override;

	ulmo::VRefPtr<VQzServerUser> fServerUser;
	ulmo::VRefPtr<VValueController> fCPUTimeValue;
	ulmo::VRefPtr<VValueController> fActivityValue;
};

class VObjectsArrayController_Users : public VObjectsArrayController {
public:
	// inController (borrowed: it owns the array) tells whether the list is watched; inUsers
	// (borrowed, may be null) are the server's users while the server runs.
	VObjectsArrayController_Users(VQzServerDataController* inController, VQzServerUserManager* inUsers)
		: fController(inController)
		, fUsers(inUsers)
	{}

	ulmo::sLONG GetArrayKind() const override { return kArrayUsers; }
	bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion) override;
	bool IsWanted() const;
	// Whether the server still holds the user's open session.
	bool IsConnected(const VQzServerUser& inUser) const;
	// The object of that server user, retained; null for none.
	VObjectController_User* FindUserObject(const VQzServerUser* inUser);

private:
	VQzServerDataController* fController;
	VQzServerUserManager* fUsers;
	ulmo::sLONG fLastUserID = 0;
	ulmo::sLONG fLastUserCount = 0;
	// Users that came while still logging in: taken once their session opens, dropped when
	// they leave the server.
	std::vector<ulmo::VUUID> fWaiting;
};
