/*
 * Keeps the monitor's list of users in step with the server and holds the figures shown for a
 * user. The list's Update finds new users by ID, holds back those still logging in, and builds a
 * user object once the session is open. That object creates nine values, one per kind, and hands
 * them its server user. Sample pulls most figures from that user, while processor time and
 * activity are pushed in as deltas. WriteData and ReadData carry the current figure over a stream
 * and must agree field by field. Sample or the list's scan marks a disconnected user as ended.
 */
#include "monitor/data/VUserControllers.h"

#include "monitor/data/VQzServerDataController.h"
#include "network/users/VQzServerUser.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

using namespace ulmo;

// --- Values

VValueController_UserProxy::VValueController_UserProxy(const VString& inName, sLONG inKind, VQzServerUser* inUser)
	: VValueController(inName)
	, fKind(inKind)
	, fServerUser(inUser)
{
	InitValue();
}

VValueController_UserProxy::VValueController_UserProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_UserProxy::~VValueController_UserProxy() = default;

// Runs from both constructors once fKind is set, because the kind decides the period. Sample later
// changes the period to -1 for texts it treats as final and for the login date; the name is not
// among them, so a renamed user is still picked up.
void VValueController_UserProxy::InitValue()
{
	switch (fKind) {
	case kKindName: SetSamplePeriod(2000); break;
	case kKindMachineName:
	case kKindSessionName:
	case kKindAddress: SetSamplePeriod(1000); break;
	case kKindMachineType:
	case kKindConnectionType: SetSamplePeriod(-1); break;
	case kKindLoginDate:
		fLoginKnown = false;
		SetSamplePeriod(1000);
		break;
	case kKindProcessorTime:
		fProcessorTime = fReportedProcessorTime = 0;
		SetSamplePeriod(1000);
		break;
	case kKindActivity:
		fActivity = 0;
		SetSamplePeriod(1000);
		break;
	default: break;
	}
}

sLONG VValueController_UserProxy::GetValueType() const
{
	switch (fKind) {
	case kKindName:
	case kKindMachineName:
	case kKindSessionName:
	case kKindAddress:
	case kKindConnectionType: return kTypeString;
	case kKindMachineType:
	case kKindProcessorTime: return kTypeLong;
	case kKindLoginDate: return kTypeDateTime;
	case kKindActivity: return kTypeReal;
	default: return kTypeUnknown;
	}
}

// Clears first, so a kind without text gives an empty string and not the caller's old content. The
// connection type is a fixed dash that is neither sampled nor streamed.
VString& VValueController_UserProxy::GetString(VString& outString) const
{
	outString.Clear();
	switch (fKind) {
	case kKindName: outString = fUserName; break;
	case kKindMachineName: outString = fMachineName; break;
	case kKindSessionName: outString = fSessionName; break;
	case kKindAddress: outString = fAddress; break;
	case kKindConnectionType: outString = "-"; break;
	default: break;
	}
	return outString;
}

sLONG VValueController_UserProxy::GetLong() const
{
	return fKind == kKindMachineType ? fMachineType : fKind == kKindProcessorTime ? fProcessorTime : 0;
}

Real VValueController_UserProxy::GetReal() const
{
	return fKind == kKindActivity ? fActivity : 0.0;
}

// Leaves outTime untouched for the other kinds, and does not tell whether the login date is known
// yet.
void VValueController_UserProxy::GetTime(VTime& outTime) const
{
	if (fKind == kKindLoginDate)
		outTime = fLoginTime;
}

void VValueController_UserProxy::AddLong(sLONG inDelta)
{
	if (fKind == kKindProcessorTime)
		fProcessorTime += inDelta;
}

void VValueController_UserProxy::AddReal(Real inDelta)
{
	if (fKind == kKindActivity)
		fActivity += inDelta;
}

// Returns true only when the stored text changes. An empty text counts as not yet available: it
// neither erases the field nor ends the sampling. With inFinal, "" keeps the period at 1000; a
// later "Host" sets it to -1, is stored and returns true.
bool VValueController_UserProxy::TakeText(VString& ioField, const std::string& inText, bool inFinal)
{
	if (inText.empty())
		return false;
	if (inFinal)
		SetSamplePeriod(-1);
	VString text(inText);
	if (text == ioField)
		return false;
	ioField = text;
	return true;
}

bool VValueController_UserProxy::Sample(uLONG)
{
	// Tested before the kinds, so a departed user's figures stay as last sampled. Without a server
	// user, or outside a users list, the test is skipped.
	auto* array = GetOwner() ? dynamic_cast<VObjectsArrayController_Users*>(GetOwner()->GetArray()) : nullptr;
	if (fServerUser && array && !array->IsConnected(*fServerUser)) {
		if (!GetOwner()->IsEnded())
			GetOwner()->SetEnded(true);
		return false;
	}
	switch (fKind) {
	case kKindName: return fServerUser && TakeText(fUserName, fServerUser->GetUserName(), false);
	case kKindMachineName: return fServerUser && TakeText(fMachineName, fServerUser->GetMachineName(), true);
	case kKindSessionName: return fServerUser && TakeText(fSessionName, fServerUser->GetSessionName(), true);
	case kKindMachineType:
		if (fServerUser)
			fMachineType = fServerUser->GetMachineType();
		return false;
	case kKindAddress: return fServerUser && TakeText(fAddress, fServerUser->GetHostIP(), true);
	case kKindLoginDate:
		if (!fServerUser)
			return false;
		fLoginTime.FromMillisecondsSince1970(fServerUser->GetLoginMillisecondsSince1970());
		fLoginKnown = true;
		SetSamplePeriod(-1);
		return true;
	case kKindProcessorTime:
		// Compares totals, not deltas: after AddLong(5) and AddLong(7) the total is 12, so one
		// sample returns true and the next false until more time is added.
		if (fProcessorTime == fReportedProcessorTime)
			return false;
		fReportedProcessorTime = fProcessorTime;
		return true;
	case kKindActivity:
		// -1: a sleeping client that does nothing.
		if (fServerUser && fServerUser->IsSleeping()) {
			// Only an idle figure turns into -1: a sleeping client at 0 goes to -1, while one at
			// 2.5 keeps 2.5. On waking, -1 goes back to 0, and each of these switches is reported
			// once.
			if (fActivity == 0 || fActivity == -1)
				fActivity = -1;
		} else if (fActivity == -1) {
			fActivity = 0;
		}
		if (fActivity == fReportedActivity)
			return false;
		fReportedActivity = fActivity;
		return true;
	default: return false;
	}
}

// Takes the fields in the order WriteData puts them. Processor time and activity arrive as totals
// and replace the local ones, where AddLong and AddReal would add to them.
VError VValueController_UserProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	switch (fKind) {
	case kKindName: inStream->GetValue(fUserName); break;
	case kKindMachineName: inStream->GetValue(fMachineName); break;
	case kKindSessionName: inStream->GetValue(fSessionName); break;
	case kKindAddress: inStream->GetValue(fAddress); break;
	case kKindMachineType: fMachineType = inStream->GetLong(); break;
	case kKindLoginDate:
		inStream->GetValue(fLoginTime);
		fLoginKnown = sBYTE(inStream->GetByte()) > 0;
		break;
	case kKindProcessorTime: fProcessorTime = inStream->GetLong(); break;
	case kKindActivity: fActivity = inStream->GetReal(); break;
	default: break;
	}
	return inStream->GetLastError();
}

VError VValueController_UserProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	switch (fKind) {
	case kKindName: inStream->PutValue(fUserName, false); break;
	case kKindMachineName: inStream->PutValue(fMachineName, false); break;
	case kKindSessionName: inStream->PutValue(fSessionName, false); break;
	case kKindAddress: inStream->PutValue(fAddress, false); break;
	case kKindMachineType: inStream->PutLong(fMachineType); break;
	case kKindLoginDate:
		inStream->PutValue(fLoginTime, false);
		inStream->PutByte(fLoginKnown ? 1 : 0);
		break;
	case kKindProcessorTime: inStream->PutLong(fProcessorTime); break;
	case kKindActivity: inStream->PutReal(fActivity); break;
	default: break;
	}
	return inStream->GetLastError();
}

// --- User objects

VObjectController_User::VObjectController_User()
	: VObjectController(VString("User"))
{}

VObjectController_User::VObjectController_User(VQzServerUser* inUser)
	: VObjectController_User()
{
	// Set in the body because a delegating constructor cannot initialise members itself.
	fServerUser = VRefPtr<VQzServerUser>(inUser);
	using Proxy = VValueController_UserProxy;
	static const struct {
		const char* fName;
		sLONG fKind;
	} kValues[] = {
		{ "Name", Proxy::kKindName }, { "MachineName", Proxy::kKindMachineName }, { "SessionName", Proxy::kKindSessionName },
		{ "MachineType_L", Proxy::kKindMachineType }, { "IPAdress", Proxy::kKindAddress }, { "LoginDate", Proxy::kKindLoginDate },
		{ "ConnectionType", Proxy::kKindConnectionType }, { "ProcessorTime_L", Proxy::kKindProcessorTime }, { "RTActivity", Proxy::kKindActivity },
	};
	for (const auto& made : kValues) {
		VRefPtr<VValueController> value(new Proxy(VString(made.fName), made.fKind, inUser), false);
		AddValue(value.Get());
		// These two values are kept at hand so that AddProcessorTime and AddActivity reach them
		// directly. An object built without a user has neither, and both calls then do nothing.
		if (made.fKind == Proxy::kKindProcessorTime)
			fCPUTimeValue = value;
		else if (made.fKind == Proxy::kKindActivity)
			fActivityValue = value;
	}
}

VObjectController_User::~VObjectController_User() = default;

// The caller receives a reference of its own and must release it; the result is null when there is
// no server user.
VQzServerUser* VObjectController_User::RetainServerUser() const
{
	if (fServerUser)
		fServerUser->Retain();
	return fServerUser.Get();
}

void VObjectController_User::AddProcessorTime(sLONG inDelta)
{
	if (fCPUTimeValue)
		fCPUTimeValue->AddLong(inDelta);
}

void VObjectController_User::AddActivity(Real inDelta)
{
	if (fActivityValue)
		fActivityValue->AddReal(inDelta);
}

// While the users are not wanted, the values are not updated, but deltas still add up in them, so
// the next sample sees the full total. CheckEnded does not depend on this.
bool VObjectController_User::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	auto* array = dynamic_cast<VObjectsArrayController_Users*>(GetArray());
	if ((array && !array->IsWanted()) || IsEnded())
		return false;
	return VObjectController::Update(inElapsed, ioChanged, inVersion);
}

void VObjectController_User::CheckEnded()
{
	auto* array = dynamic_cast<VObjectsArrayController_Users*>(GetArray());
	if (fServerUser && !IsEnded() && array && !array->IsConnected(*fServerUser))
		SetEnded(true);
}

// --- The list

bool VObjectsArrayController_Users::IsWanted() const
{
	return fController && fController->IsUsersWanted();
}

bool VObjectsArrayController_Users::IsConnected(const VQzServerUser& inUser) const
{
	if (!fUsers)
		return false;
	VRefPtr<VQzServerUser> found = fUsers->FindUserByUUID(inUser.GetUUID());
	// The same UUID is not enough: the server must still hold this very object, and its session
	// must be open.
	return found.Get() == &inUser && inUser.GetState() == VQzServerUser::EState::kSession;
}

// Retains the match while the lock is held, so the caller must release it.
VObjectController_User* VObjectsArrayController_Users::FindUserObject(const VQzServerUser* inUser)
{
	if (!inUser)
		return nullptr;
	StLocker<VCriticalSection> lock(fLock);
	for (VObjectController* object : GetObjects()) {
		auto* user = dynamic_cast<VObjectController_User*>(object);
		if (user && user->IsForServerUser(inUser)) {
			user->Retain();
			return user;
		}
	}
	return nullptr;
}

bool VObjectsArrayController_Users::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	bool added = false;
	if (fUsers) {
		// Users that came since the last tick, in the server's order; those still logging in
		// wait for their session.
		const sLONG id = fUsers->GetLastUserID();
		if (id != fLastUserID) {
			std::vector<VUUID> uuids;
			fUsers->GetUserUUIDsSince(fLastUserID, uuids);
			// From here on fWaiting alone remembers these users, as the next tick asks only for
			// later IDs.
			fLastUserID = id;
			fWaiting.insert(fWaiting.end(), uuids.begin(), uuids.end());
		}
		std::vector<VUUID> waiting;
		StLocker<VCriticalSection> lock(fLock);
		for (const VUUID& uuid : fWaiting) {
			VRefPtr<VQzServerUser> user = fUsers->FindUserByUUID(uuid);
			// Users that are gone, or that belong to the method processes context, drop out of the
			// waiting list for good. So does one whose state is neither pending nor session.
			if (!user || user->GetClientContext() == kMethodProcessesContext)
				continue;
			if (user->GetState() == VQzServerUser::EState::kPending) {
				waiting.push_back(uuid);
				continue;
			}
			if (user->GetState() != VQzServerUser::EState::kSession)
				continue;
			VRefPtr<VObjectController> object(new VObjectController_User(user.Get()), false);
			AddObject(object.Get(), inVersion);
			added = true;
		}
		fWaiting = std::move(waiting);
		const sLONG count = sLONG(fUsers->GetCount());
		// The scan over the objects runs only when the number of users has changed.
		if (count != fLastUserCount) {
			for (VObjectController* object : GetObjects())
				object->CheckEnded();
			fLastUserCount = count;
		}
	}
	// The base update runs after the lock is released, and stands first so that an added user
	// cannot short-circuit it.
	return VObjectsArrayController::Update(inElapsed, ioChanged, inVersion) || added;
}
