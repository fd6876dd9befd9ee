/*
 * Carries the server's pushed messages through a stream and runs them on the client in stamp
 * order. A box writes its stamp, its count and then its tagged messages; reading rebuilds a box
 * from the same layout. Received boxes go to the orderer, which executes the next expected one,
 * sets early ones aside and then gives the observer the last executed stamp. The observer wakes
 * the tasks waiting for that stamp or an earlier one.
 */
#include "network/client/ServerMessages.h"

#include "platform/base/VErrorCodes.h"

using namespace ulmo;

namespace {

constexpr uBYTE kTagBag = 'b';
constexpr uBYTE kTagEmpty = '.';
constexpr uBYTE kTagResourceAction = 'r';
constexpr VError kUnknownTag = VE_UNKNOWN_ERROR;
// A message takes at least its tag byte.
constexpr size_t kSmallestMessage = 1;

} // namespace

VServerMessage::VServerMessage(const VValueBag& inBag)
	: fBag(inBag.Clone(), false)
{}

VServerMessage::VServerMessage(VResourceAction& inAction)
	: fAction(&inAction)
{}

VError VServerMessage::WriteToStream(VStream& ioStream) const
{
	if (fAction) {
		if (VError error = ioStream.PutByte(kTagResourceAction); error != VE_OK)
			return error;
		return fAction->WriteToStream(ioStream);
	}
	if (!fBag)
		return ioStream.PutByte(kTagEmpty);
	if (VError error = ioStream.PutByte(kTagBag); error != VE_OK)
		return error;
	return fBag->WriteToStream(&ioStream, 0);
}

VError VServerMessage::ReadFromStream(VStream& ioStream)
{
	uBYTE tag = 0;
	if (VError error = ioStream.GetByte(tag); error != VE_OK)
		return error;
	// Cleared once the tag is read: if the body then fails, the message is left empty rather than
	// with its former content.
	fBag = nullptr;
	fAction = nullptr;
	if (tag == kTagEmpty)
		return VE_OK;
	if (tag == kTagResourceAction) {
		VRefPtr<VResourceAction> action(new VResourceAction, false);
		if (VError error = action->ReadFromStream(ioStream); error != VE_OK)
			return error;
		fAction = action;
		return VE_OK;
	}
	if (tag != kTagBag)
		return kUnknownTag;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (VError error = bag->ReadFromStream(&ioStream, 0); error != VE_OK)
		return error;
	fBag = bag;
	return VE_OK;
}

VError VServerMessageBox::WriteToStream(VStream& ioStream)
{
	VError result = ioStream.PutLong(sLONG(fStamp));
	if (result == VE_OK)
		result = ioStream.PutLong(sLONG(fMessages.size()));
	for (const VServerMessage& message : fMessages) {
		if (result != VE_OK)
			break;
		result = message.WriteToStream(ioStream);
	}
	fMessages.clear();
	++fStamp;
	return result;
}

std::unique_ptr<VServerMessageBox> VServerMessageBox::CreateFromStream(VStream& ioStream)
{
	sLONG stamp = 0;
	sLONG count = 0;
	if (ioStream.GetLong(stamp) != VE_OK || ioStream.GetLong(count) != VE_OK)
		return nullptr;
	sLONG8 left = ioStream.GetSize() - ioStream.GetPos();
	// Compared unsigned, so a negative count is refused too: -1 becomes 4294967295. With 10 bytes
	// left, a count of 11 is refused before any message is read.
	if (uint32_t(count) > uint64_t(left < 0 ? 0 : left) / kSmallestMessage)
		return nullptr;
	auto box = std::make_unique<VServerMessageBox>(uint32_t(stamp));
	for (uint32_t i = 0; i < uint32_t(count); ++i) {
		VServerMessage message;
		if (message.ReadFromStream(ioStream) != VE_OK)
			break;
		box->fMessages.push_back(std::move(message));
	}
	return box;
}

bool VServerMessageBoxObserver::WaitForStamp(uint32_t inStamp, sLONG inTimeoutMs)
{
	std::shared_ptr<VSyncEvent> event;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// The flag tells "stamp 0 was executed" from "nothing was executed yet", since fExecuted
		// starts at 0.
		if (fAnyExecuted && fExecuted >= inStamp)
			return true;
		auto& slot = fWaiters[inStamp];
		if (!slot)
			slot = std::make_shared<VSyncEvent>();
		event = slot;
	}
	// Waits outside the mutex, which SetExecutedStamp needs to release the event. The local shared
	// pointer keeps the event alive after its map entry is erased.
	return event->Lock(inTimeoutMs);
}

void VServerMessageBoxObserver::SetExecutedStamp(uint32_t inStamp)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fExecuted = inStamp;
	fAnyExecuted = true;
	// The map is sorted by stamp, so the walk stops at the first later one: with waiters for 3, 5
	// and 9, executing 5 releases 3 and 5.
	for (auto waiter = fWaiters.begin(); waiter != fWaiters.end() && waiter->first <= inStamp;) {
		waiter->second->Unlock();
		waiter = fWaiters.erase(waiter);
	}
}

void VServerMessageBox::ExecuteMessages(IServerMessageContext& inContext) const
{
	for (const VServerMessage& message : fMessages) {
		if (VValueBag* bag = message.GetBag())
			inContext.ExecuteServerMessage(*bag);
		else if (const VResourceAction* action = message.GetResourceAction())
			inContext.ApplyResourceAction(*action);
	}
}

uint32_t VServerMessageBoxObserver::GetExecutedStamp() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fExecuted;
}

size_t VServerMessageBoxObserver::GetWaiterCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fWaiters.size();
}

void VServerMessageOrderer::Execute(const VServerMessageBox& inBox)
{
	fExecutor.ExecuteBox(inBox);
	fLast = inBox.GetStamp();
	fStarted = true;
}

void VServerMessageOrderer::Receive(std::unique_ptr<VServerMessageBox> inBox)
{
	if (!inBox)
		return;
	// With 4 executed last, box 6 is kept and the observer hears nothing; when 5 arrives it runs
	// at once, and the loop below then runs 6.
	if (fStarted && inBox->GetStamp() != fLast + 1) {
		uint32_t stamp = inBox->GetStamp();
		fKept[stamp] = std::move(inBox);
		if (fKept.size() <= kMaxKeptBoxes)
			return;
		// The smallest stamp comes first in the map. Running it moves fLast past the gap, so the
		// loop below goes on from there.
		auto oldest = fKept.begin();
		std::unique_ptr<VServerMessageBox> next = std::move(oldest->second);
		fKept.erase(oldest);
		Execute(*next);
	} else {
		Execute(*inBox);
	}
	for (auto next = fKept.find(fLast + 1); next != fKept.end(); next = fKept.find(fLast + 1)) {
		std::unique_ptr<VServerMessageBox> box = std::move(next->second);
		fKept.erase(next);
		Execute(*box);
	}
	fObserver.SetExecutedStamp(fLast);
}
