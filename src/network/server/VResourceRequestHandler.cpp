#include "network/server/VResourceRequestHandler.h"

#include "network/server/VQzRequestReply.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VUUID.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/ResourceRequests.h"

#include <array>
#include <cstring>

using namespace ulmo;

namespace {

bool IsChange(int16_t inCode)
{
	switch (inCode) {
		case kResRequestAdd:
		case kResRequestWriteData:
		case kResRequestRemove:
		case kResRequestRemoveType:
		case kResRequestSetName:
			return true;
		default:
			return false;
	}
}

} // namespace

VResourceRequestHandler::VResourceRequestHandler(CPseudoResDBQz& inStore, int16_t inNumber)
	: fStore(inStore)
	, fNumber(inNumber)
{}

bool VResourceRequestHandler::IsResourceRequest(int16_t inCode)
{
	return IsChange(inCode) || inCode == kResRequestFetch || inCode == kResRequestSynchronize || inCode == kResRequestUniqueID || inCode == kResRequestUniqueID1 || inCode == kResRequestServerContainer;
}

sLONG8 VResourceRequestHandler::GetMarker()
{
	sLONG8 marker = fStore.GetServerMarker();
	if (marker == 0) {
		VUUID uuid = VUUID::Generate();
		std::memcpy(&marker, uuid.GetBytes().data(), sizeof marker);
		if (marker == 0)
			marker = 1;
		fStore.SetServerMarker(marker);
	}
	return marker;
}

void VResourceRequestHandler::Handle(VQzRequestReply& ioRequest, sLONG inUserNumber, VRefPtr<VResourceAction>& outAction)
{
	outAction = nullptr;
	// One request at a time: a change and the stamp it answers are not split by another.
	std::lock_guard<std::mutex> lock(fMutex);
	int16_t code = ioRequest.GetCode();
	if (code == kResRequestServerContainer) {
		(void)ioRequest.GetReplyStream().PutWord(fNumber);
		(void)ioRequest.GetReplyStream().PutWord(0);
		return;
	}
	if (IsChange(code) && inUserNumber != kDesignerUserNumber) {
		ioRequest.SetReplyStatus(kReplyAccessDenied);
		return;
	}
	VStream& in = ioRequest.GetRequestStream();
	int16_t number = in.GetWord();
	if (in.GetLastError() != VE_OK || number != fNumber) {
		ioRequest.SetReplyStatus(kPseudoResFailed);
		return;
	}
	VResourceAction* action = nullptr;
	switch (code) {
		case kResRequestFetch:
			Fetch(ioRequest);
			break;
		case kResRequestSynchronize:
			Synchronize(ioRequest);
			break;
		case kResRequestUniqueID:
		case kResRequestUniqueID1: {
			auto type = ResType(in.GetLong());
			if (in.GetLastError() != VE_OK) {
				ioRequest.SetReplyStatus(kPseudoResFailed);
				break;
			}
			int16_t err = 0;
			sLONG id = code == kResRequestUniqueID ? fStore.GetUniqueID(type, &err) : fStore.GetUniqueID1(type, &err);
			if (err != 0)
				ioRequest.SetReplyStatus(err);
			else
				(void)ioRequest.GetReplyStream().PutLong(id);
			break;
		}
		case kResRequestAdd:
			action = Add(ioRequest);
			break;
		case kResRequestWriteData:
			action = WriteData(ioRequest);
			break;
		case kResRequestRemove:
		case kResRequestRemoveType:
			action = Remove(ioRequest, code == kResRequestRemoveType);
			break;
		case kResRequestSetName:
			action = SetName(ioRequest);
			break;
		default:
			ioRequest.SetReplyStatus(kPseudoResFailed);
			break;
	}
	outAction = VRefPtr<VResourceAction>(action, false);
}

void VResourceRequestHandler::Fetch(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	auto type = ResType(in.GetLong());
	sLONG id = in.GetLong();
	if (in.GetLastError() != VE_OK) {
		ioRequest.SetReplyStatus(kPseudoResFailed);
		return;
	}
	sLONG stamp = 0;
	VString name;
	VTime date;
	if (int16_t err = fStore.GetResourceStamp(type, id, &stamp); err != kPseudoResOK) {
		ioRequest.SetReplyStatus(err);
		return;
	}
	(void)fStore.GetResourceName(type, id, name);
	(void)fStore.GetResourceDate(type, id, date);
	VStream& out = ioRequest.GetReplyStream();
	int16_t err = fStore.ReadResourceRow(type, id, [&](bool inNative, const void* inBytes, VSize inSize, bool inNull) {
		(void)out.PutByte(inNative ? 1 : 0);
		(void)out.PutLong(stamp);
		(void)out.PutValue(name, false);
		(void)out.PutValue(date, false);
		sLONG size = inNull ? 0 : sLONG(inSize);
		(void)out.PutLong(size);
		if (size > 0)
			(void)out.PutData(inBytes, inSize);
		return out.GetLastError() == VE_OK ? kPseudoResOK : kPseudoResNoMemory;
	});
	if (err != kPseudoResOK)
		ioRequest.SetReplyStatus(err);
}

void VResourceRequestHandler::Synchronize(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	sLONG clientStamp = in.GetLong();
	sLONG8 clientMarker = in.GetLong8();
	if (in.GetLastError() != VE_OK) {
		ioRequest.SetReplyStatus(kPseudoResFailed);
		return;
	}
	sLONG8 marker = GetMarker();
	sLONG serverStamp = fStore.GetCurrentStamp();
	// The deletion log reaches back to its oldest stamp: a copy older than that, ahead of the
	// store, or of another store cannot follow by changes.
	bool valid = clientStamp > 0 && clientMarker == marker && clientStamp <= serverStamp && sLONG8(clientStamp) >= fStore.GetOldestLoggedStamp();
	std::vector<CPseudoResDBQz::VResourceDescription> changed;
	if (!fStore.ListChangedSince(valid ? &clientStamp : nullptr, changed)) {
		ioRequest.SetReplyStatus(kPseudoResFailed);
		return;
	}
	VStream& out = ioRequest.GetReplyStream();
	(void)out.PutLong(serverStamp);
	(void)out.PutLong8(marker);
	(void)out.PutByte(valid ? 1 : 0);
	std::vector<std::array<uLONG, 3>> removals;
	if (valid) {
		for (const auto& entry : fStore.GetDeletionLog())
			if (sLONG(entry[2]) > clientStamp)
				removals.push_back(entry);
	}
	(void)out.PutLong(sLONG(removals.size()));
	for (const auto& entry : removals) {
		(void)out.PutLong(sLONG(entry[0]));
		(void)out.PutLong(sLONG(entry[1]));
	}
	(void)out.PutLong(sLONG(changed.size()));
	for (const auto& entry : changed) {
		(void)out.PutLong(sLONG(entry.fType));
		(void)out.PutLong(entry.fID);
		(void)out.PutLong(entry.fStamp);
		(void)out.PutValue(entry.fName, false);
		(void)out.PutValue(entry.fDate, false);
	}
}

VResourceAction* VResourceRequestHandler::Add(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	auto type = ResType(in.GetLong());
	sLONG id = in.GetLong();
	VString name;
	VTime date;
	(void)in.GetValue(name);
	(void)in.GetValue(date);
	sLONG size = in.GetLong();
	// The size is the peer's: it must be what the body still holds.
	if (in.GetLastError() != VE_OK || size < 0 || size_t(size) != ioRequest.GetRequestRemaining()) {
		ioRequest.SetReplyStatus(kPseudoResFailed);
		return nullptr;
	}
	VResourceInfo info(name, date);
	sLONG stamp = 0;
	if (int16_t err = fStore.AddResourceData(ioRequest.GetRequestReadPointer(), size, type, id, &info, &stamp, false); err != kPseudoResOK) {
		ioRequest.SetReplyStatus(err);
		return nullptr;
	}
	(void)ioRequest.GetReplyStream().PutLong(stamp);
	auto* action = new VResourceAction(EResourceAction::kAdd, fNumber, type, id, stamp);
	action->SetName(name);
	action->SetDate(date);
	return action;
}

VResourceAction* VResourceRequestHandler::WriteData(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	auto type = ResType(in.GetLong());
	sLONG id = in.GetLong();
	if (in.GetLastError() != VE_OK) {
		ioRequest.SetReplyStatus(kPseudoResFailed);
		return nullptr;
	}
	size_t size = ioRequest.GetRequestRemaining();
	sLONG stamp = 0;
	if (int16_t err = fStore.SetResourceData(type, id, ioRequest.GetRequestReadPointer(), sLONG(size), &stamp); err != kPseudoResOK) {
		ioRequest.SetReplyStatus(err);
		return nullptr;
	}
	VTime date;
	VString name;
	(void)fStore.GetResourceDate(type, id, date);
	(void)fStore.GetResourceName(type, id, name);
	VStream& out = ioRequest.GetReplyStream();
	(void)out.PutLong(stamp);
	(void)out.PutValue(date, false);
	(void)out.PutValue(name, false);
	auto* action = new VResourceAction(EResourceAction::kModify, fNumber, type, id, stamp);
	action->SetDate(date);
	return action;
}

VResourceAction* VResourceRequestHandler::Remove(VQzRequestReply& ioRequest, bool inWholeType)
{
	VStream& in = ioRequest.GetRequestStream();
	auto type = ResType(in.GetLong());
	sLONG id = inWholeType ? 0 : in.GetLong();
	if (in.GetLastError() != VE_OK) {
		ioRequest.SetReplyStatus(kPseudoResFailed);
		return nullptr;
	}
	int16_t err = inWholeType ? fStore.RemoveResourcesOfType(type) : fStore.RemoveResource(type, id);
	if (err != kPseudoResOK) {
		ioRequest.SetReplyStatus(err);
		return nullptr;
	}
	sLONG stamp = fStore.GetCurrentStamp();
	(void)ioRequest.GetReplyStream().PutLong(stamp);
	return new VResourceAction(inWholeType ? EResourceAction::kDeleteAll : EResourceAction::kDelete, fNumber, type, id, stamp);
}

VResourceAction* VResourceRequestHandler::SetName(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	auto type = ResType(in.GetLong());
	sLONG id = in.GetLong();
	VString name;
	(void)in.GetValue(name);
	if (in.GetLastError() != VE_OK) {
		ioRequest.SetReplyStatus(kPseudoResFailed);
		return nullptr;
	}
	if (int16_t err = fStore.SetResourceName(type, id, name); err != kPseudoResOK) {
		ioRequest.SetReplyStatus(err);
		return nullptr;
	}
	sLONG stamp = fStore.GetCurrentStamp();
	(void)ioRequest.GetReplyStream().PutLong(stamp);
	auto* action = new VResourceAction(EResourceAction::kName, fNumber, type, id, stamp);
	action->SetName(name);
	return action;
}
