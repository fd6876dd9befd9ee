#include "monitor/data/VConsoleControllers.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

using namespace ulmo;

// --- Values

VValueController_ConsoleProxy::VValueController_ConsoleProxy(const VString& inName, sLONG inKind, const VTime& inStamp, sLONG inSource, const VString& inMessage)
	: VValueController(inName)
	, fKind(inKind)
{
	InitValue();
	if (fKind == kKindStamp)
		fStamp = inStamp;
	else if (fKind == kKindSource)
		fSource = inSource;
	else if (fKind == kKindMessage)
		fMessage = inMessage;
}

VValueController_ConsoleProxy::VValueController_ConsoleProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

void VValueController_ConsoleProxy::InitValue()
{
	fStamp.reset();
	fSource = -1;
	fMessage.reset();
	if (ServesKind(fKind))
		SetSamplePeriod(-1);
}

sLONG VValueController_ConsoleProxy::GetValueType() const
{
	switch (fKind) {
	case kKindStamp: return kTypeDateTime;
	case kKindSource: return kTypeLong;
	case kKindMessage: return kTypeString;
	default: return kTypeUnknown;
	}
}

VString& VValueController_ConsoleProxy::GetString(VString& outString) const
{
	outString.Clear();
	if (fKind == kKindMessage && fMessage)
		outString = *fMessage;
	return outString;
}

sLONG VValueController_ConsoleProxy::GetLong() const
{
	return fKind == kKindSource ? fSource : -1;
}

void VValueController_ConsoleProxy::GetTime(VTime& outTime) const
{
	if (fKind == kKindStamp && fStamp)
		outTime = *fStamp;
}

VError VValueController_ConsoleProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	if (fKind == kKindStamp) {
		fStamp.emplace();
		inStream->GetValue(*fStamp);
	} else if (fKind == kKindSource) {
		fSource = inStream->GetLong();
	} else if (fKind == kKindMessage) {
		fMessage.emplace();
		inStream->GetValue(*fMessage);
	}
	return inStream->GetLastError();
}

VError VValueController_ConsoleProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	if (fKind == kKindStamp)
		inStream->PutValue(fStamp ? *fStamp : VTime(), false);
	else if (fKind == kKindSource)
		inStream->PutLong(fSource);
	else if (fKind == kKindMessage)
		inStream->PutValue(fMessage ? *fMessage : VString(), false);
	return inStream->GetLastError();
}

// --- Entries

VObjectController_Console::VObjectController_Console()
	: VObjectController(VString("Console"))
{}

VObjectController_Console::VObjectController_Console(const VTime& inStamp, sLONG inSource, const VString& inMessage)
	: VObjectController_Console()
{
	static const struct {
		const char* fName;
		sLONG fKind;
	} kValues[] = {
		{ "Stamp", VValueController_ConsoleProxy::kKindStamp },
		{ "Source_L", VValueController_ConsoleProxy::kKindSource },
		{ "Message", VValueController_ConsoleProxy::kKindMessage },
	};
	for (const auto& made : kValues) {
		VRefPtr<VValueController> value(new VValueController_ConsoleProxy(VString(made.fName), made.fKind, inStamp, inSource, inMessage), false);
		AddValue(value.Get());
	}
}

// --- The list

void VObjectsArrayController_Console::AddMessage(sLONG inSource, const VString& inMessage)
{
	StLocker<VCriticalSection> lock(fPendingLock);
	fPending.push_back(Pending{ VTime::Now(), inSource, inMessage });
	// Posted faster than ticks take them: only the newest could be kept anyway.
	while (fPending.size() > kMaxEntries)
		fPending.pop_front();
}

size_t VObjectsArrayController_Console::CountPendingMessages()
{
	StLocker<VCriticalSection> lock(fPendingLock);
	return fPending.size();
}

bool VObjectsArrayController_Console::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	std::deque<Pending> pending;
	{
		StLocker<VCriticalSection> lock(fPendingLock);
		pending.swap(fPending);
	}
	StLocker<VCriticalSection> lock(fLock);
	bool changed = Purge(inVersion);
	std::vector<VRefPtr<VObjectController>> added;
	for (const Pending& message : pending) {
		VRefPtr<VObjectController> entry(new VObjectController_Console(message.fStamp, message.fSource, message.fMessage), false);
		AddObject(entry.Get(), inVersion);
		added.push_back(entry);
		changed = true;
	}
	std::vector<VObjectController*> objects = GetObjects();
	for (size_t excess = objects.size() > kMaxEntries ? objects.size() - kMaxEntries : 0, i = 0; i < excess; ++i)
		RemoveObject(objects[i]->GetID(), inVersion);
	// Only the new entries have figures to report, once.
	for (const VRefPtr<VObjectController>& entry : added) {
		if (FindObject(entry->GetID()) == entry.Get())
			entry->Update(inElapsed, ioChanged, inVersion);
	}
	return changed;
}
