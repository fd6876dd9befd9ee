#include "pictures/library/VPictureLibrary.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPictureValue.h"
#include "resources/CPseudoResContainer.h"
#include "resources/PictBitmaps.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr OsType kListType = MakeOsType("PIC#");
constexpr sLONG kListID = 128;
constexpr OsType kPictureType = MakeOsType("QPCT");
constexpr OsType kThumbnailType = MakeOsType("qpct");
constexpr OsType kStampType = MakeOsType("PCTS");
constexpr OsType kOldPictureType = MakeOsType("PICT");
constexpr OsType kOldSettingsType = MakeOsType("PIWZ");
constexpr size_t kOldRecordSize = 34;
constexpr sWORD kPictureCacheKind = 6, kThumbnailCacheKind = 7;

std::u16string NameKey(const VString& inName)
{
	VString lower = inName;
	lower.ToLowerCase();
	return std::u16string(lower.View());
}

// A resource's bytes; false when it is missing.
bool ReadResource(CPseudoResContainer& ioContainer, OsType inType, sLONG inID, std::vector<uBYTE>& outBytes)
{
	int16_t error = 0;
	MemHandle handle = ioContainer.GetResource(inType, inID, &error);
	if (!handle)
		return false;
	const uBYTE* bytes = reinterpret_cast<const uBYTE*>(*handle);
	outBytes.assign(bytes, bytes + GetMemHandleSize(handle));
	return true;
}

bool WriteResource(CPseudoResContainer& ioContainer, OsType inType, sLONG inID, const std::vector<uBYTE>& inBytes, int16_t* outError = nullptr)
{
	const int16_t error = ioContainer.AddResourceData(inBytes.data(), sLONG(inBytes.size()), inType, inID, nullptr, nullptr, true);
	if (outError)
		*outError = error;
	return error == kPseudoResOK;
}

bool ReadBag(const std::vector<uBYTE>& inBytes, VValueBag& outBag)
{
	VConstPtrStream stream(inBytes.data(), VSize(inBytes.size()));
	VError error = stream.OpenReading();
	if (error == VE_OK)
		error = outBag.ReadFromStream(&stream);
	(void)stream.CloseReading();
	return error == VE_OK;
}

bool WriteBag(const VValueBag& inBag, std::vector<uBYTE>& outBytes)
{
	VPtrStream stream;
	VError error = stream.OpenWriting();
	if (error == VE_OK)
		error = inBag.WriteToStream(&stream);
	if (stream.CloseWriting() != VE_OK || error != VE_OK)
		return false;
	const uBYTE* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
	outBytes.assign(bytes, bytes + stream.GetDataSize());
	return true;
}

bool IsBagList(const std::vector<uBYTE>& inBytes)
{
	return inBytes.size() >= 4 && (std::equal(inBytes.begin(), inBytes.begin() + 4, "VBAG") || std::equal(inBytes.begin(), inBytes.begin() + 4, "GABV"));
}

} // namespace

// --- Entries and the caches

VPictureLibraryEntry::VPictureLibraryEntry(const VValueBag& inBag)
	: fNumber(inBag.GetLongOrDefault("id", -1))
	, fName(inBag.GetStringOrDefault("name", VString()))
{}

void VPictureLibraryEntry::SaveToBag(VValueBag& ioBag) const
{
	ioBag.SetLong("id", fNumber);
	ioBag.SetString("name", fName);
}

VQzPictureProxyCache_PictLib::VQzPictureProxyCache_PictLib(sWORD inKind, CPseudoResContainer* inContainer, OsType inType, uLONG inStamp)
	: VPictureProxyCache(inKind)
	, fContainer(inContainer)
	, fType(inType)
	, fTimeStamp(inStamp)
{}

void VQzPictureProxyCache_PictLib::SetDirty(uLONG inStamp)
{
	fTimeStamp = inStamp;
	TouchParentStamp();
}

bool VQzPictureProxyCache_PictLib::LoadPicture(const VPictureCacheKey& inKey, VPicture& outPicture, uLONG8& outStamp)
{
	std::vector<uBYTE> bytes;
	if (!fContainer || !ReadResource(*fContainer, fType, inKey.fNumber, bytes) || bytes.empty())
		return false;
	outPicture.EncapsulateBlob(bytes.data(), bytes.size());
	(void)GetSourceStamp(inKey, outStamp);
	return true;
}

bool VQzPictureProxyCache_PictLib::GetSourceStamp(const VPictureCacheKey& inKey, uLONG8& outStamp) const
{
	sLONG stamp = 0;
	if (!fContainer || fContainer->GetResourceStamp(fType, inKey.fNumber, &stamp) != kPseudoResOK)
		return false;
	outStamp = uLONG8(uLONG(stamp));
	return true;
}

// --- The library

VPictureLibrary::VPictureLibrary(CPseudoResContainer* inContainer, VQzUserLockManager* inLocks, IPictureLibraryListener* inListener)
	: fContainer(inContainer)
	, fLocks(inLocks)
	, fListener(inListener)
{
	LoadList();
	uLONG stamp = 1;
	if (!ReadStamp(kStampType, 0, stamp))
		stamp = 1;
	fPictureCache.Adopt(new VQzPictureProxyCache_PictLib(kPictureCacheKind, inContainer, kPictureType, stamp));
	fThumbnailCache.Adopt(new VQzPictureProxyCache_PictLib(kThumbnailCacheKind, inContainer, kThumbnailType, stamp));
	if (!fEntriesByNumber.empty())
		fLastNumber = fEntriesByNumber.rbegin()->first;
}

VPictureLibrary::~VPictureLibrary() { ClearEntries(); }

const VPictureLibraryEntry* VPictureLibrary::FindEntry(sLONG inNumber) const
{
	auto found = fEntriesByNumber.find(inNumber);
	return found == fEntriesByNumber.end() ? nullptr : found->second.Get();
}

bool VPictureLibrary::FindLibraryPictureByName(const VString& inName, sLONG& outNumber) const
{
	auto found = fEntriesByName.find(NameKey(inName));
	if (found == fEntriesByName.end())
		return false;
	outNumber = found->second->GetNumber();
	return true;
}

bool VPictureLibrary::GetPictureName(sLONG inNumber, VString& outName) const
{
	const VPictureLibraryEntry* entry = FindEntry(inNumber);
	if (!entry)
		return false;
	outName = entry->GetName();
	return true;
}

std::vector<VRefPtr<VPictureLibraryEntry>> VPictureLibrary::GetEntries() const
{
	std::vector<VRefPtr<VPictureLibraryEntry>> entries;
	for (const auto& [number, entry] : fEntriesByNumber)
		entries.push_back(entry);
	return entries;
}

bool VPictureLibrary::GetPicture(sLONG inNumber, VPicture& outPicture)
{
	if (!HasPicture(inNumber))
		return false;
	VRefPtr<VPictureCacheBlock> block(fPictureCache->RetainAndUpdateCacheBlock({ inNumber, {} }, true), false);
	if (!block)
		return false;
	outPicture = block->GetPicture();
	return true;
}

bool VPictureLibrary::GetPictureByName(const VString& inName, VPicture& outPicture)
{
	sLONG number = 0;
	return FindLibraryPictureByName(inName, number) && GetPicture(number, outPicture);
}

bool VPictureLibrary::GetThumbnail(sLONG inNumber, VPicture& outPicture)
{
	if (!HasPicture(inNumber))
		return false;
	VRefPtr<VPictureCacheBlock> block(fThumbnailCache->RetainAndUpdateCacheBlock({ inNumber, {} }, true), false);
	if (!block)
		return GetPicture(inNumber, outPicture);
	outPicture = block->GetPicture();
	return true;
}

VQzPictureProxy* VPictureLibrary::NewProxy(sLONG inNumber, const ISpecialFolderDatabase* inDatabase, bool inSynchronize)
{
	auto* proxy = new VQzPictureProxy(fPictureCache.Get(), inNumber, inDatabase);
	if (inSynchronize)
		(void)proxy->Synchronize();
	return proxy;
}

VQzPictureProxy* VPictureLibrary::NewProxyByName(const VString& inName, const ISpecialFolderDatabase* inDatabase, bool inSynchronize)
{
	sLONG number = 0;
	return FindLibraryPictureByName(inName, number) ? NewProxy(number, inDatabase, inSynchronize) : nullptr;
}

sLONG VPictureLibrary::GetNewPictureNumber()
{
	if (fLastNumber == -1) {
		int16_t error = 0;
		fLastNumber = fContainer ? fContainer->GetUniqueID(kPictureType, &error) : 1;
		return fLastNumber;
	}
	sLONG number = fLastNumber + 1;
	while (HasPicture(number))
		++number;
	return number;
}

VQzUserLock* VPictureLibrary::LockLibrary(VQzUserLock* inExisting)
{
	return fLocks ? fLocks->LockObject("picture_lib", kListID, inExisting, "LOCKED_CS_PictureList", "LOCKED_CS_ExplainCantEdit", nullptr, 1) : nullptr;
}

VQzUserLock* VPictureLibrary::LockPicture(sLONG inNumber, VQzUserLock* inExisting)
{
	VString name;
	(void)GetPictureName(inNumber, name);
	return fLocks ? fLocks->LockObject("picture", inNumber, inExisting, "LOCKED_CS_Picture", "LOCKED_CS_ExplainCantEdit", &name, 1) : nullptr;
}

void VPictureLibrary::ReleaseLock(VQzUserLock* inLock)
{
	if (inLock)
		inLock->Release();
}

VError VPictureLibrary::AddEntry(sLONG inNumber, const VString& inName)
{
	if (HasPicture(inNumber))
		return kPictureLibraryNumberTaken;
	VRefPtr<VPictureLibraryEntry> entry(new VPictureLibraryEntry(inNumber, inName), false);
	fEntriesByName.emplace(NameKey(inName), entry.Get());
	fEntriesByNumber.emplace(inNumber, entry);
	++fCount;
	return VE_OK;
}

VError VPictureLibrary::RemoveEntry(sLONG inNumber)
{
	auto found = fEntriesByNumber.find(inNumber);
	if (found == fEntriesByNumber.end())
		return kPictureLibraryNotFound;
	auto [first, last] = fEntriesByName.equal_range(NameKey(found->second->GetName()));
	for (auto at = first; at != last; ++at) {
		if (at->second->GetNumber() == inNumber) {
			fEntriesByName.erase(at);
			break;
		}
	}
	fEntriesByNumber.erase(found);
	--fCount;
	return VE_OK;
}

VError VPictureLibrary::StorePicture(VQzUserLock* inLock, sLONG& ioNumber, const VString& inName, const VPicture& inPicture, StoreMode inMode)
{
	VQzUserLock* libraryLock = LockLibrary(inLock);
	if (!libraryLock)
		return kPictureLibraryNotFound;
	sLONG number = ioNumber;
	if (inMode == kStoreByName) {
		if (!FindLibraryPictureByName(inName, number) && HasPicture(ioNumber))
			number = GetNewPictureNumber();
	} else if (inMode == kStoreUnderNewNumber) {
		number = GetNewPictureNumber();
	}
	ioNumber = number;
	VError error = VE_OK;
	bool saveList = false;
	if (const VPictureLibraryEntry* entry = FindEntry(number)) {
		VQzUserLock* pictureLock = LockPicture(number, nullptr);
		if (!pictureLock) {
			error = kPictureLibraryLocked;
		} else {
			error = ReplacePicture(pictureLock, number, inPicture);
			if (error == VE_OK && entry->GetName() != inName) {
				RenamePicture(libraryLock, number, inName, false);
				saveList = true;
			}
			ReleaseLock(pictureLock);
		}
	} else if ((error = AddEntry(number, inName)) == VE_OK) {
		std::vector<uBYTE> bytes;
		error = VPictureValue::GetStoredBytes(inPicture, bytes);
		if (error == VE_OK && !WriteResource(*fContainer, kPictureType, number, bytes, &fLastResourceError))
			error = kPictureLibraryNoMemory;
		if (error == VE_OK) {
			fLastNumber = number;
			saveList = true;
			UpdateThumbnail(inPicture, number);
		} else {
			// No entry without its picture.
			(void)RemoveEntry(number);
		}
	}
	if (saveList)
		(void)SaveList();
	ReleaseLock(libraryLock);
	NotifyChanged();
	return error;
}

VError VPictureLibrary::ReplacePicture(VQzUserLock* inLock, sLONG inNumber, const VPicture& inPicture)
{
	VQzUserLock* lock = LockPicture(inNumber, inLock);
	if (!lock)
		return kPictureLibraryNotFound;
	VError error = kPictureLibraryNotFound;
	if (HasPicture(inNumber) && fContainer->HasResource(kPictureType, inNumber)) {
		std::vector<uBYTE> bytes;
		error = VPictureValue::GetStoredBytes(inPicture, bytes);
		if (error == VE_OK && !WriteResource(*fContainer, kPictureType, inNumber, bytes, &fLastResourceError))
			error = kPictureLibraryNoMemory;
		if (error == VE_OK) {
			UpdateThumbnail(inPicture, inNumber);
			TouchStamp();
			fPictureCache->Clear(inNumber);
		}
	}
	ReleaseLock(lock);
	return error;
}

VError VPictureLibrary::DeletePicture(VQzUserLock* inLibraryLock, VQzUserLock* inPictureLock, sLONG inNumber)
{
	VQzUserLock* libraryLock = fContainer ? LockLibrary(inLibraryLock) : nullptr;
	VQzUserLock* pictureLock = libraryLock ? LockPicture(inNumber, inPictureLock) : nullptr;
	VError error = pictureLock ? RemoveEntry(inNumber) : kPictureLibraryNotFound;
	if (error == VE_OK) {
		(void)fContainer->RemoveResource(kPictureType, inNumber);
		(void)fContainer->RemoveResource(kThumbnailType, inNumber);
		fPictureCache->Clear(inNumber);
		fThumbnailCache->Clear(inNumber);
		(void)SaveList();
		NotifyChanged();
	}
	ReleaseLock(pictureLock);
	ReleaseLock(libraryLock);
	return error;
}

void VPictureLibrary::RenamePicture(VQzUserLock* inLock, sLONG inNumber, const VString& inName, bool inSave)
{
	VQzUserLock* lock = LockLibrary(inLock);
	auto found = fEntriesByNumber.find(inNumber);
	if (lock && found != fEntriesByNumber.end()) {
		VRefPtr<VPictureLibraryEntry> entry = found->second;
		(void)RemoveEntry(inNumber);
		entry->SetName(inName);
		(void)AddEntry(inNumber, inName);
		if (inSave)
			(void)SaveList();
	}
	ReleaseLock(lock);
}

// --- Storage

bool VPictureLibrary::ReadStamp(OsType inType, sLONG inID, uLONG& outStamp) const
{
	sLONG stamp = 0;
	if (!fContainer || fContainer->GetResourceStamp(inType, inID, &stamp) != kPseudoResOK)
		return false;
	outStamp = uLONG(stamp);
	return true;
}

bool VPictureLibrary::SaveList()
{
	if (!fContainer)
		return false;
	VValueBag bag;
	bag.SetLong("version", 0);
	bag.SetLong("count", fCount);
	for (const auto& [number, entry] : fEntriesByNumber) {
		VRefPtr<VValueBag> item(new VValueBag, false);
		entry->SaveToBag(*item);
		bag.AddElement("item", item.Get());
	}
	std::vector<uBYTE> bytes;
	if (!WriteBag(bag, bytes) || !WriteResource(*fContainer, kListType, kListID, bytes))
		return false;
	(void)ReadStamp(kListType, kListID, fListStamp);
	return true;
}

void VPictureLibrary::LoadList()
{
	if (!fContainer)
		return;
	std::vector<uBYTE> bytes;
	if (ReadResource(*fContainer, kListType, kListID, bytes)) {
		(void)ReadStamp(kListType, kListID, fListStamp);
		VValueBag bag;
		if (IsBagList(bytes)) {
			if (ReadBag(bytes, bag)) {
				for (VIndex n = 1; n <= bag.GetElementsCount("item"); ++n) {
					const VPictureLibraryEntry entry(*bag.GetNthElement("item", n));
					// The first of two entries of one number wins; the stored count is not trusted.
					(void)AddEntry(entry.GetNumber(), entry.GetName());
				}
			}
		} else if (!fConverting && ConvertOldPictureList(bytes) && WriteResource(*fContainer, kListType, kListID, bytes)) {
			// Converted once: a list that cannot be converted stops loading rather than converting again.
			fConverting = true;
			ConvertOldLibraryPictures(*fContainer);
			LoadList();
			fConverting = false;
			return;
		}
	}
	EnsureStampResource();
}

void VPictureLibrary::ClearEntries()
{
	fEntriesByName.clear();
	fEntriesByNumber.clear();
	fCount = 0;
}

void VPictureLibrary::EnsureStampResource()
{
	if (fContainer && !fContainer->HasResource(kStampType, 0))
		(void)WriteResource(*fContainer, kStampType, 0, { 0, 0, 0, 1 });
}

void VPictureLibrary::TouchStamp()
{
	std::vector<uBYTE> bytes;
	if (!fContainer || !ReadResource(*fContainer, kStampType, 0, bytes) || bytes.size() < 4)
		return;
	const uLONG counter = ((uLONG(bytes[0]) << 24) | (uLONG(bytes[1]) << 16) | (uLONG(bytes[2]) << 8) | bytes[3]) + 1;
	(void)WriteResource(*fContainer, kStampType, 0, { uBYTE(counter >> 24), uBYTE(counter >> 16), uBYTE(counter >> 8), uBYTE(counter) });
}

void VPictureLibrary::UpdateThumbnail(const VPicture& inPicture, sLONG inNumber)
{
	WriteLibraryThumbnail(*fContainer, inPicture, inNumber);
	fThumbnailCache->Clear(inNumber);
}

bool VPictureLibrary::Synchronize()
{
	bool changed = false;
	uLONG stamp = 0;
	if (ReadStamp(kStampType, 0, stamp) && stamp != fPictureCache->GetTimeStamp()) {
		fPictureCache->SetDirty(stamp);
		fThumbnailCache->SetDirty(stamp);
		changed = true;
	}
	if (ReadStamp(kListType, kListID, stamp) && stamp != fListStamp) {
		ClearEntries();
		LoadList();
		changed = true;
	}
	if (changed)
		NotifyChanged();
	return changed;
}

void VPictureLibrary::AutoWash(bool inForce)
{
	fPictureCache->AutoWash(inForce);
	fThumbnailCache->AutoWash(inForce);
}

void VPictureLibrary::NotifyChanged()
{
	if (fListener)
		fListener->PictureLibraryChanged();
}

// --- Conversion and thumbnails

bool ConvertOldPictureList(std::vector<uBYTE>& ioList)
{
	if (ioList.size() < 2)
		return false;
	const sLONG count = sLONG(int16_t((ioList[0] << 8) | ioList[1]));
	if (count < 0 || size_t(count) > (ioList.size() - 2) / kOldRecordSize)
		return false;
	VValueBag bag;
	bag.SetLong("version", 1);
	bag.SetLong("count", count);
	for (sLONG n = 0; n < count; ++n) {
		const uBYTE* record = ioList.data() + 2 + kOldRecordSize * size_t(n);
		VString name;
		name.FromBlock(record + 1, std::min<size_t>(record[0], 31), VTC_MacOSAnsi);
		VRefPtr<VValueBag> item(new VValueBag, false);
		item->SetLong("id", sLONG(int16_t((record[32] << 8) | record[33])));
		item->SetString("name", name);
		bag.AddElement("item", item.Get());
	}
	std::vector<uBYTE> bytes;
	if (!WriteBag(bag, bytes))
		return false;
	ioList = std::move(bytes);
	return true;
}

void ConvertOldLibraryPictures(CPseudoResContainer& ioContainer)
{
	std::vector<uBYTE> list;
	VValueBag bag;
	if (!ReadResource(ioContainer, kListType, kListID, list) || !ReadBag(list, bag))
		return;
	for (VIndex n = 1; n <= bag.GetElementsCount("item"); ++n) {
		const VPictureLibraryEntry entry(*bag.GetNthElement("item", n));
		std::vector<uBYTE> pict;
		VPicture picture;
		if (!ioContainer.HasResource(kOldSettingsType, entry.GetNumber()) || !ReadResource(ioContainer, kOldPictureType, entry.GetNumber(), pict))
			continue;
		// A picture the player cannot draw keeps its bytes: nothing is lost in the move.
		if (!MakePictureFromPict(pict.data(), pict.size(), picture))
			picture.EncapsulateBlob(pict.data(), pict.size());
		std::vector<uBYTE> bytes;
		if (VPictureValue::GetStoredBytes(picture, bytes) != VE_OK || !WriteResource(ioContainer, kPictureType, entry.GetNumber(), bytes))
			continue;
		(void)ioContainer.RemoveResource(kOldPictureType, entry.GetNumber());
		(void)ioContainer.RemoveResource(kOldSettingsType, entry.GetNumber());
		WriteLibraryThumbnail(ioContainer, picture, entry.GetNumber());
	}
}

void WriteLibraryThumbnail(CPseudoResContainer& ioContainer, const VPicture& inPicture, sLONG inNumber)
{
	double width = 0, height = 0;
	StErrorContextInstaller errors(false);
	if (!inPicture.GetNaturalSize(width, height) || (width <= VPictureLibrary::kThumbnailThreshold && height <= VPictureLibrary::kThumbnailThreshold)) {
		(void)ioContainer.RemoveResource(kThumbnailType, inNumber);
		return;
	}
	// The picture fitted into the thumbnail, centred on white.
	VRefPtr<VImage> image = VImage::CreateFilled(VPictureLibrary::kThumbnailWidth, VPictureLibrary::kThumbnailHeight, kWhiteColor);
	if (!image)
		return;
	const double scale = std::min(VPictureLibrary::kThumbnailWidth / width, VPictureLibrary::kThumbnailHeight / height);
	const double left = (VPictureLibrary::kThumbnailWidth - width * scale) / 2, top = (VPictureLibrary::kThumbnailHeight - height * scale) / 2;
	{
		VImageGraphicContext context(*image);
		if (!context.DrawPicture(inPicture, VRect::FromSize(left, top, width * scale, height * scale)))
			return;
	}
	image->MarkDirty();
	std::vector<uBYTE> bytes;
	if (VPictureCodec::GetPNGCodec().Encode(*image, bytes) == VE_OK)
		(void)WriteResource(ioContainer, kThumbnailType, inNumber, bytes);
}
