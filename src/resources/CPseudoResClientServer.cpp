/*
 * Keeps a local copy of a container that lives on a server and answers reads from that copy. Open
 * brings the copy up to date through Synchronize, which stores entries as placeholders without
 * data; GetResource fetches the bytes when a placeholder is first read. A change is sent to the
 * server first and reaches the copy only after the server has answered with a stamp. Changes made
 * elsewhere arrive through ApplyPushedResourceAction and ApplyResourceAction. The copy's stamp
 * counter ties these paths together: it marks how far the copy follows the server without a gap,
 * and fOutOfOrder holds the stamps beyond one. fLock is taken after a reply has come in and is
 * never held across a Send.
 */
#include "resources/CPseudoResClientServer.h"

#include "platform/base/VBlob.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VFile.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/VBlobWithMacHandle.h"
#include "resources/VResourceAction.h"

#include <cstring>
#include <new>
#include <vector>

using namespace ulmo;

namespace {

// A resource's description in a reply or a request: its name, then its date.
VResourceInfo ReadInfo(VStream& ioStream)
{
	// The results of both reads are dropped here; callers look at the stream's last error
	// afterwards, before they use the description.
	VString name;
	VTime date;
	(void)ioStream.GetValue(name);
	(void)ioStream.GetValue(date);
	return VResourceInfo(name, date);
}

void PutInfo(VStream& ioStream, const VResourceInfo& inInfo)
{
	(void)ioStream.PutValue(inInfo.GetName(), false);
	(void)ioStream.PutValue(inInfo.GetDate(), false);
}

// A count of items of at least inEachBytes that the reply's bytes can hold.
bool ReadBoundedCount(VStream& ioReply, sLONG8 inEachBytes, sLONG& outCount)
{
	// The product is taken in 64 bits so that a huge count cannot wrap round and pass. With 100
	// bytes left and 8 bytes an item, 12 items pass (96) and 13 do not (104). The bound also
	// limits how long the caller's loop can run.
	outCount = ioReply.GetLong();
	return ioReply.GetLastError() == VE_OK && outCount >= 0 && sLONG8(outCount) * inEachBytes <= ioReply.GetAvailableBytes();
}

// The reply's 32-bit stamp; 0 once the stream failed.
sLONG ReadStamp(IResourceRequest& ioRequest)
{
	return ioRequest.GetReplyStream().GetLong();
}

// How many times one read fetches a resource that other clients keep changing meanwhile.
constexpr int kMaxFetchesPerRead = 8;

} // namespace

// The container starts without a copy; Open has to run before reads find anything.
CPseudoResClientServer::CPseudoResClientServer(VFile* inCacheFile, const VUUID& inID, CPseudoResManager* inManager, IResourceServer& inServer)
	: CPseudoResContainer(inCacheFile, false, inManager)
	, fServer(inServer)
	, fID(inID)
{}

CPseudoResClientServer::~CPseudoResClientServer()
{
	// The links between owner and companion are cut from both sides, so whichever of the two is
	// destroyed first leaves no pointer to itself in the other.
	if (fOwner && fOwner->fCompanion == this)
		fOwner->fCompanion = nullptr;
	if (auto* companion = dynamic_cast<CPseudoResClientServer*>(fCompanion))
		companion->fOwner = nullptr;
	// The number is given up before the copy closes, so that a pushed action can no longer find
	// this container by it.
	if (fManager)
		fManager->UnregisterNumberedContainer(this);
	if (fCache)
		fCache->CloseAndDelete(true);
}

// --- The copy

bool CPseudoResClientServer::OpenCache()
{
	// The copy is no container of the chain: only this container reads it.
	auto* cache = new (std::nothrow) CPseudoResDBQz(fFile.Get(), false, nullptr, nullptr, true);
	if (!cache)
		return false;
	// The swap procedure is handed over before the store opens, so the copy converts resources by
	// the same rules as this container.
	cache->SetSwapProc(GetSwapProc());
	// fCache is set only once the copy is open. On a missing file or a failed open it stays null,
	// which the rest of the class reads as having no copy.
	if (!fFile || !fFile->Exists() || cache->Open(false, true, true) != kPseudoResOK) {
		delete cache;
		return false;
	}
	fCache = cache;
	return true;
}

// Replaces the copy by a new, empty store. Stamps and contents of the old one are lost, so a
// Synchronize has to fill it again.
int16_t CPseudoResClientServer::RebuildCache()
{
	if (fCache) {
		// Closed without a flush, since the file is deleted next.
		fCache->CloseAndDelete(false);
		fCache = nullptr;
	}
	// A file that cannot be deleted ends the rebuild: the new store must not be laid over the old
	// contents.
	if (fFile && fFile->Exists() && fFile->Delete() != VE_OK)
		return kPseudoResFailed;
	auto* cache = new (std::nothrow) CPseudoResDBQz(fFile.Get(), false, nullptr, nullptr, true);
	if (!cache)
		return kPseudoResNoMemory;
	cache->SetSwapProc(GetSwapProc());
	if (!cache->CreateStore(sLONG(kContainerKindLocal), fRole == kRoleBaseContainer, true, false)) {
		delete cache;
		return kPseudoResFailed;
	}
	fCache = cache;
	// The stamps noted as ahead described changes in the old copy; the new one holds none of them.
	fOutOfOrder.clear();
	return kPseudoResOK;
}

CDBQzDatabase* CPseudoResClientServer::GetCacheDatabase() const
{
	return fCache ? fCache->GetResourceDatabase() : nullptr;
}

int16_t CPseudoResClientServer::Open(int16_t inContainerNumber, int16_t inCompanionNumber)
{
	// Both numbers are set before anything is sent, because NewRequest writes fNumber into each
	// request.
	fNumber = inContainerNumber;
	fCompanionNumber = inCompanionNumber;
	(void)OpenCache();
	// A failed OpenCache is not an error: without a copy, Synchronize sends stamp 0 and builds a
	// store itself.
	int16_t err = Synchronize();
	// Any failure of the first pass, be it a damaged copy or a failed request, leads to one
	// rebuild and one more try. The second error is final.
	if (err != kPseudoResOK) {
		err = RebuildCache();
		if (err == kPseudoResOK)
			err = Synchronize();
	}
	if (err != kPseudoResOK)
		return err;
	// The container joins the chain and gets its number only after a full synchronization, so
	// nobody finds it there half filled.
	if (fManager) {
		fManager->InsertContainer(this);
		fManager->RegisterNumberedContainer(this, fNumber);
	}
	return kPseudoResOK;
}

int16_t CPseudoResClientServer::Synchronize()
{
	std::unique_ptr<IResourceRequest> request = NewRequest(kResRequestSynchronize);
	if (!request)
		return kPseudoResFailed;
	// The marker is asked for once and used on both sides: it decides whether 8 more bytes are
	// written to the request and whether 8 more are read from the reply. If the two disagreed, all
	// later fields would be read from the wrong place.
	const bool marker = request->CarriesServerMarker();
	{
		// The lock covers only the reading of the copy's state and is released before Send, so a
		// slow server does not block other users of the copy.
		StLocker<VCriticalSection> locker(fLock);
		(void)request->GetOutputStream().PutLong(fCache ? fCache->GetCurrentStamp() : 0);
		if (marker)
			(void)request->GetOutputStream().PutLong8(fCache ? fCache->GetServerMarker() : 0);
	}
	if (int16_t err = request->Send(); err != 0)
		return err;
	VStream& reply = request->GetReplyStream();
	sLONG serverStamp = reply.GetLong();
	sLONG8 serverMarker = marker ? reply.GetLong8() : 0;
	// A zero byte means that the copy cannot be carried forward from the stamp sent, so it is
	// rebuilt below before the changes are applied.
	bool valid = reply.GetByte() != 0;
	if (reply.GetLastError() != VE_OK)
		return kPseudoResFailed;
	StLocker<VCriticalSection> locker(fLock);
	if (!valid || !fCache) {
		if (int16_t err = RebuildCache(); err != kPseudoResOK)
			return err;
	}
	// Each count is bounded by what the reply still holds: a removal takes 8 bytes, an entry
	// at least 12 and its name and date.
	sLONG removals = 0;
	if (!ReadBoundedCount(reply, 8, removals))
		return kPseudoResFailed;
	for (sLONG i = 0; i < removals; ++i) {
		// Removals come as pairs. A type of 0 marks the removal of a whole type, and the id field
		// then holds that type: (0, T) removes everything of type T, while (T, 5) removes only
		// resource 5 of T.
		auto type = ResType(reply.GetLong());
		sLONG id = reply.GetLong();
		if (reply.GetLastError() != VE_OK)
			return kPseudoResFailed;
		int16_t err = type == 0 ? fCache->DeleteLocalType(ResType(id), true) : fCache->DeleteLocalResource(type, id, true);
		// A resource the copy never had may be listed as removed, so not finding it is no failure.
		if (err != kPseudoResOK && err != kPseudoResNotFound)
			return err;
	}
	sLONG entries = 0;
	if (!ReadBoundedCount(reply, 12, entries))
		return kPseudoResFailed;
	for (sLONG i = 0; i < entries; ++i) {
		auto type = ResType(reply.GetLong());
		sLONG id = reply.GetLong();
		sLONG stamp = reply.GetLong();
		// Name, date and stamp are all that is sent for an entry. StoreStub records them without
		// data, and the bytes come later through Fetch.
		VResourceInfo info = ReadInfo(reply);
		if (reply.GetLastError() != VE_OK)
			return kPseudoResFailed;
		// The store's own records are never copied.
		if (type == 0 || type == 1)
			continue;
		if (int16_t err = fCache->StoreStub(type, id, info, stamp); err != kPseudoResOK)
			return err;
	}
	// The counter moves only after every removal and entry has been applied. A return further up
	// leaves it unchanged here, so the copy does not claim changes it may lack.
	fCache->SetStampCounter(serverStamp);
	fCache->SetServerMarker(serverMarker);
	fOutOfOrder.clear();
	return kPseudoResOK;
}

std::set<sLONG> CPseudoResClientServer::GetOutOfOrderStamps() const
{
	StLocker<VCriticalSection> locker(fLock);
	// The set is copied while the lock is held, so the caller can walk it while stamps go on
	// arriving.
	return fOutOfOrder;
}

// Notes a change of our own that the copy now holds; the caller holds fLock. With the counter at
// 10, stamp 11 moves it to 11, whereas stamp 13 is put aside and the counter stays at 10. Moving
// on to 13 would tell the next Synchronize that 11 and 12 are here too, and they would be missed.
void CPseudoResClientServer::RecordStamp(sLONG inStamp)
{
	if (!fCache)
		return;
	if (inStamp == fCache->GetCurrentStamp() + 1)
		fCache->SetStampCounter(inStamp);
	else
		fOutOfOrder.insert(inStamp);
}

void CPseudoResClientServer::ApplyResourceAction(const VResourceAction& inAction)
{
	ResType type = inAction.GetType();
	sLONG id = inAction.GetID();
	sLONG stamp = inAction.GetStamp();
	{
		StLocker<VCriticalSection> locker(fLock);
		if (!fCache)
			return;
		// A change the copy already holds (a fetch answered after it was made) leaves it: marked
		// stale again, a read meanwhile would find nothing.
		const EResourceAction kind = inAction.GetKind();
		sLONG held = 0;
		// Only changes that leave the resource in place can be tested this way. For a deletion,
		// the resource's own stamp says nothing about whether the deletion has been applied.
		const bool holds = (kind == EResourceAction::kModify || kind == EResourceAction::kName || kind == EResourceAction::kAdd) && fCache->GetResourceStamp(type, id, &held) == kPseudoResOK && held >= stamp;
		if (!holds) {
			switch (kind) {
				case EResourceAction::kModify:
					(void)fCache->MarkDataStale(type, id, inAction.GetDate(), stamp);
					break;
				case EResourceAction::kName:
					(void)fCache->SetLocalNameAndStamp(type, id, inAction.GetName(), stamp);
					break;
				case EResourceAction::kAdd:
					(void)fCache->StoreStub(type, id, VResourceInfo(inAction.GetName(), inAction.GetDate()), stamp);
					break;
				case EResourceAction::kDelete:
					(void)fCache->DeleteLocalResource(type, id, false);
					break;
				case EResourceAction::kDeleteAll:
					(void)fCache->DeleteLocalType(type, false);
					// Listeners are told id 0 when the whole type went, since no single resource
					// is meant.
					id = 0;
					break;
			}
		}
		// The stamps that came ahead follow the action's while they are consecutive.
		sLONG applied = stamp;
		// The set is sorted, so one pass from the front is enough. With action stamp 11 and {12,
		// 13, 15} waiting, 12 and 13 are taken up, the loop stops at 15 and the counter becomes
		// 13. Stamps at or below the one reached are dropped as already covered.
		for (auto it = fOutOfOrder.begin(); it != fOutOfOrder.end();) {
			if (*it <= applied) {
				it = fOutOfOrder.erase(it);
			} else if (*it == applied + 1) {
				applied = *it;
				it = fOutOfOrder.erase(it);
			} else {
				break;
			}
		}
		fCache->SetStampCounter(applied);
	}
	// The listeners run after the lock is released, so one that calls back into this container
	// does not do so with fLock held. They are told even when the copy already held the change.
	NotifyResourceListeners(type, id, inAction.GetListenerAction());
}

CPseudoResContainer* CPseudoResClientServer::OpenCompanionContainer()
{
	// An existing companion is returned as it is; without a file there is no path to derive one
	// from, and the answer is null.
	if (fCompanion || !fFile)
		return fCompanion;
	// The companion's copy lies beside this one, under the same path with another extension.
	VFilePath path = fFile->GetPath();
	path.SetFileExtension(VString("REA"));
	VRefPtr<VFile> file(new VFile(path), false);
	auto* companion = new (std::nothrow) CPseudoResClientServer(file.Get(), VUUID::Generate(), fManager, fServer);
	if (!companion)
		return nullptr;
	// The role has to be set before Open, since RebuildCache reads it when it creates the store.
	companion->SetRole(kRoleAlternate);
	// The back link lets the companion's destructor clear fCompanion here.
	companion->fOwner = this;
	(void)companion->Open(fCompanionNumber, 0);
	// The companion is kept whatever Open answered, so later calls get this same object and do not
	// open another.
	fCompanion = companion;
	return fCompanion;
}

// --- Requests

std::unique_ptr<IResourceRequest> CPseudoResClientServer::NewRequest(int16_t inCode)
{
	// Each request begins with the container number as a word, and the caller appends its own
	// fields after it. The result is null when the server object makes no request, which every
	// caller tests.
	std::unique_ptr<IResourceRequest> request = fServer.MakeResourceRequest(inCode);
	if (request)
		(void)request->GetOutputStream().PutWord(fNumber);
	return request;
}

void CPseudoResClientServer::PutResourceBytes(IResourceRequest& ioRequest, ResType inType, const void* inData, sLONG inSize)
{
	VStream& out = ioRequest.GetOutputStream();
	if (inSize <= 0)
		return;
	// When the stream needs no swap, the bytes go out directly and no copy is made.
	if (!out.NeedSwap()) {
		(void)out.PutData(inData, VSize(inSize));
		return;
	}
	// The swap is done in a copy, because the caller's bytes must stay in local order: the same
	// buffer is stored in the local copy after the server has answered.
	std::vector<uBYTE> copy(static_cast<const uBYTE*>(inData), static_cast<const uBYTE*>(inData) + inSize);
	(void)SwapBeforeWrite(true, inType, inSize, copy.data());
	(void)out.PutData(copy.data(), copy.size());
}

int16_t CPseudoResClientServer::Fetch(ResType inType, sLONG inID, sLONG* outStamp)
{
	// Cleared first, so a request or reply that fails leaves 0 and not an old value.
	if (outStamp)
		*outStamp = 0;
	std::unique_ptr<IResourceRequest> request = NewRequest(kResRequestFetch);
	if (!request)
		return kPseudoResFailed;
	(void)request->GetOutputStream().PutLong(sLONG(inType));
	(void)request->GetOutputStream().PutLong(inID);
	if (int16_t err = request->Send(); err != 0)
		return err;
	VStream& reply = request->GetReplyStream();
	// The first byte tells whether the data is in native order; SwapIfForeign uses it once the
	// bytes have been read.
	bool native = reply.GetByte() != 0;
	sLONG stamp = reply.GetLong();
	VResourceInfo info = ReadInfo(reply);
	sLONG size = reply.GetLong();
	if (reply.GetLastError() != VE_OK)
		return kPseudoResFailed;
	// The announced size is checked against the bytes really there before any memory is reserved
	// for it.
	if (size > 0 && sLONG8(size) > reply.GetAvailableBytes())
		return kPseudoResFailed;
	// The stamp is handed out before the copy is touched, so the caller learns it even when the
	// bytes are then discarded. GetResource needs it to tell an empty resource from a stale one.
	if (outStamp)
		*outStamp = stamp;
	StLocker<VCriticalSection> locker(fLock);
	if (!fCache)
		return kPseudoResFailed;
	// A change pushed while the server answered is newer than these bytes: the copy stays
	// stale for the next fetch.
	if (sLONG held = 0; fCache->GetResourceStamp(inType, inID, &held) == kPseudoResOK && held > stamp)
		return kPseudoResOK;
	// An empty resource is stored with its stamp and no bytes, which records that this state has
	// been fetched.
	if (size < 1)
		return fCache->StoreCopy(nullptr, 0, inType, inID, info, stamp);
	std::vector<uBYTE> bytes;
	try {
		bytes.resize(size_t(size));
	} catch (const std::bad_alloc&) {
		// Running out of memory is turned into an error code here, so the exception does not reach
		// callers that only test codes.
		return kPseudoResNoMemory;
	}
	if (reply.GetData(bytes.data(), bytes.size()) != VE_OK)
		return kPseudoResFailed;
	(void)fCache->SwapIfForeign(inType, bytes.data(), size, native);
	return fCache->StoreCopy(bytes.data(), size, inType, inID, info, stamp);
}

sLONG CPseudoResClientServer::RequestUniqueID(int16_t inCode, ResType inType, int16_t* outError)
{
	std::unique_ptr<IResourceRequest> request = NewRequest(inCode);
	if (!request) {
		if (outError)
			*outError = kPseudoResFailed;
		return 0;
	}
	(void)request->GetOutputStream().PutLong(sLONG(inType));
	int16_t err = request->Send();
	// The id is read only after a successful Send, and the stream is checked afterwards, so a
	// reply cut short gives an error and id 0.
	sLONG id = err == 0 ? request->GetReplyStream().GetLong() : 0;
	if (err == 0 && request->GetReplyStream().GetLastError() != VE_OK)
		err = kPseudoResFailed;
	if (outError)
		*outError = err;
	return err == 0 ? id : 0;
}

// --- Changes: the server first, then the copy with the server's stamp

int16_t CPseudoResClientServer::SendAddition(const void* inData, sLONG inSize, ResType inType, sLONG inID, const VResourceInfo& inInfo, bool inFlag, sLONG& outStamp)
{
	outStamp = 0;
	std::unique_ptr<IResourceRequest> request = NewRequest(kResRequestAdd);
	if (!request)
		return kPseudoResFailed;
	VStream& out = request->GetOutputStream();
	(void)out.PutLong(sLONG(inType));
	(void)out.PutLong(inID);
	// The field order is fixed: type, id, name, date, size, then the bytes.
	PutInfo(out, inInfo);
	(void)out.PutLong(std::max<sLONG>(inSize, 0));
	// With inFlag the bytes go through PutResourceBytes, which may swap them for the stream;
	// without it they are sent exactly as given. In both cases a size of 0 or less sends no bytes,
	// which agrees with the size of 0 written above.
	if (inFlag && inSize != 0)
		PutResourceBytes(*request, inType, inData, inSize);
	else if (inSize > 0)
		(void)out.PutData(inData, VSize(inSize));
	if (int16_t err = request->Send(); err != 0)
		return err;
	outStamp = ReadStamp(*request);
	return kPseudoResOK;
}

VResourceInfo CPseudoResClientServer::InfoOrNow(const VResourceInfo* inInfo)
{
	// Without a description the resource gets a null name, which is distinct from an empty one,
	// and the present time.
	VString none;
	none.SetNull(true);
	return inInfo ? *inInfo : VResourceInfo(none, VTime::Now());
}

int16_t CPseudoResClientServer::AddResourceData(const void* inData, sLONG inSize, ResType inType, sLONG inID, const VResourceInfo* inInfo, sLONG* outStamp, bool inFlag)
{
	const VResourceInfo info = InfoOrNow(inInfo);
	sLONG stamp = 0;
	int16_t err = SendAddition(inData, inSize, inType, inID, info, inFlag, stamp);
	// Set on failure as well; SendAddition has then left the stamp at 0.
	if (outStamp)
		*outStamp = stamp;
	if (err != kPseudoResOK)
		return err;
	StLocker<VCriticalSection> locker(fLock);
	// The server has already accepted the addition, so a copy that could not be updated does not
	// make the call fail. Its stamp is then left unrecorded, and the counter does not vouch for a
	// change the copy lacks. The other changes below follow the same rule.
	if (fCache && fCache->StoreCopy(inData, inSize, inType, inID, info, stamp) == kPseudoResOK)
		RecordStamp(stamp);
	return kPseudoResOK;
}

int16_t CPseudoResClientServer::AddResource(MemHandle inHandle, ResType inType, sLONG inID, const VResourceInfo* inInfo, bool inFlag)
{
	if (!inHandle)
		return kPseudoResFailed;
	const VResourceInfo info = InfoOrNow(inInfo);
	sLONG stamp = 0;
	(void)LockMemHandle(inHandle);
	// The handle is locked around the request because its plain pointer is used until the bytes
	// have been written out.
	int16_t err = SendAddition(*inHandle, GetMemHandleSize(inHandle), inType, inID, info, inFlag, stamp);
	(void)UnlockMemHandle(inHandle);
	if (err != kPseudoResOK)
		return err;
	StLocker<VCriticalSection> locker(fLock);
	if (fCache && fCache->StoreHandleCopy(inHandle, inType, inID, info, stamp) == kPseudoResOK)
		RecordStamp(stamp);
	return kPseudoResOK;
}

int16_t CPseudoResClientServer::SetResourceName(ResType inType, sLONG inID, const VString& inName)
{
	std::unique_ptr<IResourceRequest> request = NewRequest(kResRequestSetName);
	if (!request)
		return kPseudoResFailed;
	(void)request->GetOutputStream().PutLong(sLONG(inType));
	(void)request->GetOutputStream().PutLong(inID);
	(void)request->GetOutputStream().PutValue(inName, false);
	if (int16_t err = request->Send(); err != 0)
		return err;
	sLONG stamp = ReadStamp(*request);
	StLocker<VCriticalSection> locker(fLock);
	// The copy takes the new name together with the server's stamp, so that a later push of this
	// same change is recognised as already held.
	if (fCache && fCache->SetLocalNameAndStamp(inType, inID, inName, stamp) == kPseudoResOK)
		RecordStamp(stamp);
	return kPseudoResOK;
}

int16_t CPseudoResClientServer::SetResourceData(ResType inType, sLONG inID, const void* inData, sLONG inSize, sLONG* outStamp)
{
	if (outStamp)
		*outStamp = 0;
	std::unique_ptr<IResourceRequest> request = NewRequest(kResRequestWriteData);
	if (!request)
		return kPseudoResFailed;
	(void)request->GetOutputStream().PutLong(sLONG(inType));
	(void)request->GetOutputStream().PutLong(inID);
	// Unlike an addition, this request carries no size ahead of the bytes; they are simply its
	// last field.
	PutResourceBytes(*request, inType, inData, inSize);
	if (int16_t err = request->Send(); err != 0)
		return err;
	VStream& reply = request->GetReplyStream();
	sLONG stamp = reply.GetLong();
	// The date comes before the name in this reply, the reverse of what ReadInfo reads, so that
	// helper cannot be used here.
	VTime date;
	VString name;
	(void)reply.GetValue(date);
	(void)reply.GetValue(name);
	StLocker<VCriticalSection> locker(fLock);
	if (fCache && fCache->ReplaceLocalData(inData, inSize, inType, inID, stamp, date, name) == kPseudoResOK)
		RecordStamp(stamp);
	if (outStamp)
		*outStamp = stamp;
	return kPseudoResOK;
}

int16_t CPseudoResClientServer::WriteResource(MemHandle inHandle)
{
	ResType type = 0;
	sLONG id = 0;
	// Type and id are looked up in the copy, so only a handle that the copy knows can be written;
	// any other gives kPseudoResNotFound.
	if (!fCache || !fCache->GetResourceInfo(inHandle, &id, &type))
		return kPseudoResNotFound;
	(void)LockMemHandle(inHandle);
	// The handle's bytes are copied out: the copy's refresh writes into the handle itself.
	std::vector<uBYTE> bytes(*inHandle, *inHandle + GetMemHandleSize(inHandle));
	(void)UnlockMemHandle(inHandle);
	return SetResourceData(type, id, bytes.data(), sLONG(bytes.size()), nullptr);
}

int16_t CPseudoResClientServer::RemoveResource(ResType inType, sLONG inID)
{
	std::unique_ptr<IResourceRequest> request = NewRequest(kResRequestRemove);
	if (!request)
		return kPseudoResFailed;
	(void)request->GetOutputStream().PutLong(sLONG(inType));
	(void)request->GetOutputStream().PutLong(inID);
	if (int16_t err = request->Send(); err != 0)
		return err;
	sLONG stamp = ReadStamp(*request);
	StLocker<VCriticalSection> locker(fLock);
	// The copy drops the resource only after the server has removed it, so a refused removal
	// leaves both sides as they were.
	if (fCache && fCache->DeleteLocalResource(inType, inID, true) == kPseudoResOK)
		RecordStamp(stamp);
	return kPseudoResOK;
}

int16_t CPseudoResClientServer::RemoveResourcesOfType(ResType inType)
{
	std::unique_ptr<IResourceRequest> request = NewRequest(kResRequestRemoveType);
	if (!request)
		return kPseudoResFailed;
	(void)request->GetOutputStream().PutLong(sLONG(inType));
	if (int16_t err = request->Send(); err != 0)
		return err;
	sLONG stamp = ReadStamp(*request);
	StLocker<VCriticalSection> locker(fLock);
	// One stamp stands for the removal of the whole type, however many resources it had.
	if (fCache && fCache->DeleteLocalType(inType, true) == kPseudoResOK)
		RecordStamp(stamp);
	return kPseudoResOK;
}

sLONG CPseudoResClientServer::GetUniqueID(ResType inType, int16_t* outError)
{
	return RequestUniqueID(kResRequestUniqueID, inType, outError);
}

sLONG CPseudoResClientServer::GetUniqueID1(ResType inType, int16_t* outError)
{
	return RequestUniqueID(kResRequestUniqueID1, inType, outError);
}

bool CPseudoResClientServer::RemoveAllResources()
{
	// Emptying the whole container is not offered here: nothing is sent and the copy keeps its
	// contents.
	return false;
}

// --- Reads: from the copy, a placeholder fetched once

MemHandle CPseudoResClientServer::GetResource(ResType inType, sLONG inID, int16_t* outError)
{
	int16_t err = kPseudoResNotFound;
	// The copy answers kPseudoResEmpty for an entry without data, which may be a placeholder, a
	// stale resource or one that is really empty. Only that code starts a fetch; a resource that
	// is not found is not asked of the server.
	MemHandle handle = fCache ? fCache->GetResource(inType, inID, &err) : nullptr;
	// Fetched again while another client's change made the copy stale before it was read; an
	// empty resource of the stamp fetched is read as empty.
	for (int fetches = 0; !handle && err == kPseudoResEmpty && fetches < kMaxFetchesPerRead; ++fetches) {
		sLONG fetched = 0;
		// When a fetch fails, err keeps kPseudoResEmpty from the copy; the fetch's own error is
		// not passed on.
		if (Fetch(inType, inID, &fetched) != kPseudoResOK)
			break;
		handle = fCache->GetResource(inType, inID, &err);
		sLONG held = 0;
		// Another round is worth it only if the copy now has a later stamp than the one fetched.
		// Fetched 20 and held 21 means a change came in between, so it is fetched again; held 20
		// means the resource is empty at that stamp, and the loop ends.
		if (handle || err != kPseudoResEmpty || fCache->GetResourceStamp(inType, inID, &held) != kPseudoResOK || held <= fetched)
			break;
	}
	if (outError)
		*outError = err;
	return handle;
}

sLONG CPseudoResClientServer::GetResourceSize(ResType inType, sLONG inID)
{
	// The size is taken from the loaded data, so asking for it can cost a fetch. A resource that
	// cannot be read counts as 0 bytes.
	MemHandle handle = GetResource(inType, inID, nullptr);
	return handle ? GetMemHandleSize(handle) : 0;
}

int16_t CPseudoResClientServer::GetResourceIntoValue(ResType inType, sLONG inID, sLONG, VBlob& outValue, bool* outNeedsSwap)
{
	// No swap is left to the caller: Fetch has put the bytes in local order before storing them.
	if (outNeedsSwap)
		*outNeedsSwap = false;
	int16_t err = kPseudoResNotFound;
	MemHandle handle = GetResource(inType, inID, &err);
	if (!handle)
		return err;
	(void)LockMemHandle(handle);
	VError put = outValue.PutData(*handle, VSize(GetMemHandleSize(handle)), 0);
	(void)UnlockMemHandle(handle);
	return put == VE_OK ? kPseudoResOK : kPseudoResNoMemory;
}

int16_t CPseudoResClientServer::ReadResourceData(ResType inType, sLONG inID, IPseudoResFunctor* inReader)
{
	int16_t err = kPseudoResNotFound;
	MemHandle handle = GetResource(inType, inID, &err);
	if (!handle)
		return err;
	// Without a reader the call still loads the resource and reports whether that worked.
	if (inReader) {
		(void)LockMemHandle(handle);
		// The reader gets a blob built on the handle's own pointer, so the handle stays locked
		// until Read returns.
		inReader->Read(this, inType, inID, VBlobWithMacHandle(*handle, VSize(GetMemHandleSize(handle))));
		(void)UnlockMemHandle(handle);
	}
	return kPseudoResOK;
}

MemHandle CPseudoResClientServer::GetIndResource(ResType inType, sLONG inIndex)
{
	sLONG id = 0;
	if (!fCache || fCache->GetIndexedID(inType, inIndex, &id) != kPseudoResOK)
		return nullptr;
	// The index is only turned into an id by the copy; going through GetResource lets a
	// placeholder be fetched.
	return GetResource(inType, id, nullptr);
}

bool CPseudoResClientServer::ReloadResource(MemHandle inHandle)
{
	ResType type = 0;
	sLONG id = 0;
	// A reload asks the server again whatever the copy holds. It also succeeds when the answer was
	// older than a change pushed meanwhile and was dropped.
	return fCache && fCache->GetResourceInfo(inHandle, &id, &type) && Fetch(type, id) == kPseudoResOK;
}

bool CPseudoResClientServer::HandleOperation(MemHandle inHandle, int16_t inOperation)
{
	// Only the operations from kHandleLock to kHandleDetach, both included, are passed to the
	// copy.
	if (!fCache || inOperation < kHandleLock || inOperation > kHandleDetach)
		return false;
	return fCache->HandleOperation(inHandle, inOperation);
}

void CPseudoResClientServer::CloseAndDelete(bool inFlush)
{
	if (fCache) {
		fCache->CloseAndDelete(inFlush);
		// Cleared before the base closes, so the destructor does not close the copy a second time.
		fCache = nullptr;
	}
	CPseudoResContainer::CloseAndDelete(inFlush);
}

// --- Answered by the copy; without one, as an empty container answers

sLONG CPseudoResClientServer::GetResourceIDByName(ResType inType, const VString& inName)
{
	return fCache ? fCache->GetResourceIDByName(inType, inName) : 0;
}

int16_t CPseudoResClientServer::GetResourceName(ResType inType, sLONG inID, VString& outName)
{
	if (fCache)
		return fCache->GetResourceName(inType, inID, outName);
	// The name is cleared so that a caller who ignores the code does not show an old one.
	outName.Clear();
	return kPseudoResNotFound;
}

MemHandle CPseudoResClientServer::GetResourceNameList(ResType inType)
{
	return fCache ? fCache->GetResourceNameList(inType) : nullptr;
}

int16_t CPseudoResClientServer::GetResourceIDList(ResType inType, std::vector<sLONG>& ioIDs)
{
	// Having no copy counts as success here, and ioIDs is left as the caller passed it.
	return fCache ? fCache->GetResourceIDList(inType, ioIDs) : kPseudoResOK;
}

std::vector<sLONG>* CPseudoResClientServer::NewResourceIDList(ResType inType)
{
	// Without a copy the caller gets a new empty list of its own, so it can free the result in the
	// same way in both cases.
	return fCache ? fCache->NewResourceIDList(inType) : new (std::nothrow) std::vector<sLONG>;
}

int16_t CPseudoResClientServer::GetResourceIDListMatching(ResType inType, sLONG inStamp, std::vector<sLONG>& ioIDs)
{
	return fCache ? fCache->GetResourceIDListMatching(inType, inStamp, ioIDs) : kPseudoResOK;
}

std::vector<ResType>* CPseudoResClientServer::NewResourceTypeList()
{
	return fCache ? fCache->NewResourceTypeList() : new (std::nothrow) std::vector<ResType>;
}

ResType CPseudoResClientServer::GetIndType(sLONG inIndex)
{
	return fCache ? fCache->GetIndType(inIndex) : kResTypeUnknown;
}

bool CPseudoResClientServer::GetResourceFlag(MemHandle inHandle)
{
	return fCache && fCache->GetResourceFlag(inHandle);
}

sLONG CPseudoResClientServer::CountTypes()
{
	return fCache ? fCache->CountTypes() : 0;
}

MemHandle CPseudoResClientServer::GetLoadedResource(ResType inType, sLONG inID)
{
	return fCache ? fCache->GetLoadedResource(inType, inID) : nullptr;
}

bool CPseudoResClientServer::GetResourceInfo(MemHandle inHandle, sLONG* outID, ResType* outType)
{
	return fCache && fCache->GetResourceInfo(inHandle, outID, outType);
}

MemHandle CPseudoResClientServer::NewResourceRefList()
{
	return fCache ? fCache->NewResourceRefList() : nullptr;
}

bool CPseudoResClientServer::HasResource(ResType inType, sLONG inID)
{
	return fCache && fCache->HasResource(inType, inID);
}

sLONG CPseudoResClientServer::PurgeResources(sLONG inBytesWanted, sLONG inLevel)
{
	return fCache ? fCache->PurgeResources(inBytesWanted, inLevel) : 0;
}

bool CPseudoResClientServer::OwnsHandle(MemHandle inHandle)
{
	return fCache && fCache->OwnsHandle(inHandle);
}

bool CPseudoResClientServer::IsResourceProtected(MemHandle inHandle)
{
	return fCache && fCache->IsResourceProtected(inHandle);
}

int16_t CPseudoResClientServer::SetResourcePurgeable(ResType inType, sLONG inID, bool inPurgeable)
{
	return fCache ? fCache->SetResourcePurgeable(inType, inID, inPurgeable) : kPseudoResNotFound;
}

uint16_t CPseudoResClientServer::GetIndResourceAttributes(ResType inType, sLONG inIndex, sLONG* outID)
{
	return fCache ? fCache->GetIndResourceAttributes(inType, inIndex, outID) : 0;
}

int16_t CPseudoResClientServer::GetResourceStamp(ResType inType, sLONG inID, sLONG* outStamp)
{
	if (fCache)
		return fCache->GetResourceStamp(inType, inID, outStamp);
	if (outStamp)
		*outStamp = 0;
	return kPseudoResNotFound;
}

bool CPseudoResClientServer::GetResourceDate(ResType inType, sLONG inID, VTime& outDate)
{
	return fCache && fCache->GetResourceDate(inType, inID, outDate);
}

sLONG CPseudoResClientServer::CountResources(ResType inType)
{
	return fCache ? fCache->CountResources(inType) : 0;
}

sLONG CPseudoResClientServer::GetCurrentStamp()
{
	// This is the counter that Synchronize sends; stamps waiting in fOutOfOrder are not included
	// in it.
	return fCache ? fCache->GetCurrentStamp() : 0;
}

bool ApplyPushedResourceAction(CPseudoResManager& inManager, const VResourceAction& inAction)
{
	// The cast also sorts out a number that belongs to another kind of container. As with an
	// unknown number, the result is null, nothing is applied and the caller gets false.
	auto* container = dynamic_cast<CPseudoResClientServer*>(inManager.FindNumberedContainer(inAction.GetContainerNumber()));
	if (!container)
		return false;
	container->ApplyResourceAction(inAction);
	return true;
}
