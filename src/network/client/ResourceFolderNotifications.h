#pragma once

// A change of a server's Resources folder, as a client tells the server of it (request 90)
// and as the server tells its clients again: a notification bag of kind "res_folder_change".

#include "network/client/ServerLogin.h"
#include "platform/base/VStream.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"

constexpr int16_t kRequestFolderChange = 90;
constexpr const char* kFolderChangeKind = "res_folder_change";
// The client's own notices: its copy was brought up to date; bring it up to date now.
constexpr const char* kFolderUpdatedKind = "res_folder_updated";
constexpr const char* kFolderForceSyncKind = "res_folder_forcesync";

class VResourceFolderChangeNotification {
public:
	VResourceFolderChangeNotification() = default;
	VResourceFolderChangeNotification(int32_t inFolderKind, ulmo::sLONG8 inStamp, int32_t inNow)
		: fFolderKind(inFolderKind)
		, fStamp(inStamp)
		, fNow(inNow)
	{}

	int32_t GetFolderKind() const { return fFolderKind; }
	ulmo::sLONG8 GetStamp() const { return fStamp; }
	int32_t GetNow() const { return fNow; }
	const ulmo::VUUID& GetUser() const { return fUser; }

	// Request 90 on the session's connection: the error of its answer.
	ulmo::VError Send(VQzServerSession& inSession) const;
	[[nodiscard]] ulmo::VError ReadFromRequest(ulmo::VStream& ioStream);
	// "kind" "res_folder_change", "folderkind", "stamp", "now", "user" (a new UUID: the
	// request carries none).
	void ToBag(ulmo::VValueBag& outBag) const;
	// False for a bag of another kind.
	bool FromBag(const ulmo::VValueBag& inBag);

private:
	int32_t fFolderKind = 0;
	ulmo::sLONG8 fStamp = 0;
	int32_t fNow = 0;
	ulmo::VUUID fUser{ false };
};
