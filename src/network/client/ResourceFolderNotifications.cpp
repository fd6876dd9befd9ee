#include "network/client/ResourceFolderNotifications.h"

#include "network/client/VQzClientRequest.h"
#include "platform/base/VString.h"

using namespace ulmo;

VError VResourceFolderChangeNotification::Send(VQzServerSession& inSession) const
{
	std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestFolderChange);
	VStream& out = *request->GetOutputStream();
	(void)out.PutLong(fFolderKind);
	(void)out.PutLong8(fStamp);
	(void)out.PutLong(fNow);
	return request->SendRequest();
}

VError VResourceFolderChangeNotification::ReadFromRequest(VStream& ioStream)
{
	fFolderKind = ioStream.GetLong();
	fStamp = ioStream.GetLong8();
	fNow = ioStream.GetLong();
	return ioStream.GetLastError();
}

void VResourceFolderChangeNotification::ToBag(VValueBag& outBag) const
{
	outBag.SetString("kind", VString(kFolderChangeKind));
	outBag.SetLong("folderkind", fFolderKind);
	outBag.SetLong8("stamp", fStamp);
	outBag.SetLong("now", fNow);
	VString user;
	VUUID::Generate().GetString(user);
	outBag.SetString("user", user);
}

bool VResourceFolderChangeNotification::FromBag(const VValueBag& inBag)
{
	*this = VResourceFolderChangeNotification();
	VString kind;
	if (!inBag.GetString("kind", kind) || !kind.EqualToString(VString(kFolderChangeKind), true))
		return false;
	sLONG value = 0;
	if (inBag.GetLong("folderkind", value))
		fFolderKind = value;
	if (inBag.GetLong("now", value))
		fNow = value;
	sLONG8 stamp = 0;
	if (inBag.GetLong8("stamp", stamp))
		fStamp = stamp;
	VString user;
	if (inBag.GetString("user", user))
		fUser.FromString(user);
	return true;
}
