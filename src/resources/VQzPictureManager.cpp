/*
 * Supplies a database's pictures from reference-counted caches: PICT and colour-icon resources by
 * number, folder pictures by name, files by path. Each picture getter builds a key and hands it to
 * GetCachePicture, which asks the cache for an updated block and takes its picture. The resource
 * caches load through LoadPicture, which reads the resource chain and stamps the result with the
 * parent stamp. Touching a resource cache changes that stamp, so blocks loaded earlier become
 * stale. Washing runs over all the caches, either on a timer, on demand or by force at
 * destruction.
 */
#include "resources/VQzPictureManager.h"

#include "platform/base/VFolder.h"
#include "platform/base/VSystem.h"
#include "resources/ColorIcons.h"
#include "resources/PictBitmaps.h"
#include "runtime/localization/IResourceChain.h"

#include <limits>

using namespace ulmo;

namespace {

constexpr OsType kPICTType = MakeOsType("PICT");
constexpr OsType kCicnType = MakeOsType("cicn");

VPictureCacheKey NumberKey(sLONG inNumber)
{
	VPictureCacheKey key;
	key.fNumber = inNumber;
	return key;
}

VPictureCacheKey NameKey(const VString& inName)
{
	VPictureCacheKey key;
	key.fName = inName;
	return key;
}

} // namespace

VQzPictureProxyCache_MacRes_Base::VQzPictureProxyCache_MacRes_Base(sWORD inKind, IResourceChain* inChain, OsType inDataType, OsType inFallbackType)
	: VPictureProxyCache(inKind)
	, fChain(inChain)
	, fDataType(inDataType)
	, fFallbackType(inFallbackType)
{}

// Tries the data type first and the fallback type second; a resource that exists but is empty
// counts as missing. The first kind is stored as it is, the second goes through the subclass's
// ConvertFallbackData. The stamp is set even when nothing is found.
bool VQzPictureProxyCache_MacRes_Base::LoadPicture(const VPictureCacheKey& inKey, VPicture& outPicture, uLONG8& outStamp)
{
	if (!fChain)
		return false;
	std::vector<uBYTE> data;
	bool found = false;
	if (fChain->GetResourceData(fDataType, inKey.fNumber, data) && !data.empty()) {
		outPicture.EncapsulateBlob(data.data(), data.size());
		found = true;
	} else if (fChain->GetResourceData(fFallbackType, inKey.fNumber, data) && !data.empty()) {
		found = ConvertFallbackData(inKey.fNumber, data, outPicture);
	}
	// A resource block's stamp is the parent stamp it was read under.
	outStamp = GetParentStamp();
	return found;
}

VQzPictureProxyCache_MacRes_PICT::VQzPictureProxyCache_MacRes_PICT(IResourceChain* inChain)
	: VQzPictureProxyCache_MacRes_Base(4, inChain, MakeOsType("QPCT"), kPICTType)
{}

// A "PICT" with a "MASK" of its number is decoded with its mask; alone, or when the pair
// cannot be decoded, it is kept as stored (the PICT codec plays it).
bool VQzPictureProxyCache_MacRes_PICT::ConvertFallbackData(sLONG inNumber, const std::vector<uBYTE>& inData, VPicture& outPicture)
{
	std::vector<uBYTE> mask;
	if (GetChain()->GetResourceData(MakeOsType("MASK"), inNumber, mask) && CombinePictAndMask(inData, mask, outPicture))
		return true;
	outPicture.EncapsulateBlob(inData.data(), inData.size());
	// A resource that yields an empty picture is reported as not found.
	return !outPicture.IsEmpty();
}

VQzPictureProxyCache_MacRes_cicn::VQzPictureProxyCache_MacRes_cicn(IResourceChain* inChain)
	: VQzPictureProxyCache_MacRes_Base(5, inChain, MakeOsType("qpct"), kCicnType)
{}

bool VQzPictureProxyCache_MacRes_cicn::ConvertFallbackData(sLONG, const std::vector<uBYTE>& inData, VPicture& outPicture)
{
	return ConvertColorIconToPicture(inData.data(), inData.size(), outPicture);
}

VQzPictureManager::VQzPictureManager(const ISpecialFolderDatabase* inOwner, IResourceChain* inChain, VFolder* inFolder, sLONG inDialect)
	: fOwner(inOwner)
	, fChain(inChain)
	, fPictCache(new VQzPictureProxyCache_MacRes_PICT(inChain), false)
	, fCicnCache(new VQzPictureProxyCache_MacRes_cicn(inChain), false)
	, fNameCache(inFolder ? new VPictureProxyCache_LocalizedFolder(*inFolder, inDialect) : nullptr, false)
	, fFileCache(new VPictureProxyFileCache, false)
	, fNextWash(VSystem::GetTickCount() + kWashPeriod)
{}

// The base is constructed afresh, so the new manager starts with its own reference count. The
// caches taken from inShared are the same objects, not duplicates: touching, washing or changing
// the dialect through one manager shows in the other.
VQzPictureManager::VQzPictureManager(const VQzPictureManager& inShared)
	: IRefCountable()
	, fOwner(inShared.fOwner)
	, fChain(inShared.fChain)
	, fPictCache(inShared.fPictCache)
	, fCicnCache(inShared.fCicnCache)
	, fNameCache(inShared.fNameCache)
	, fFileCache(new VPictureProxyFileCache, false)
	, fNextWash(VSystem::GetTickCount() + kWashPeriod)
{}

VQzPictureManager::~VQzPictureManager()
{
	WashPictureCaches(true);
}

void VQzPictureManager::WashPictureCaches(bool inForce)
{
	const uLONG now = VSystem::GetTickCount();
	// The signed difference keeps the test right when the tick count wraps. Set at tick
	// 4294967200, fNextWash wraps to 599904; at tick 4294967295 the difference is -599905, so no
	// wash is due, where a plain comparison would wash at once.
	if (!inForce && sLONG(now - fNextWash) < 0)
		return;
	WashCaches(inForce);
	// The period counts from this wash, not from the missed deadline, and a forced wash restarts
	// it too.
	fNextWash = now + kWashPeriod;
}

void VQzPictureManager::AutoWash()
{
	// Leaves fNextWash alone, so a timed wash through WashPictureCaches still comes when it was
	// due.
	WashCaches(false);
}

void VQzPictureManager::WashCaches(bool inForce)
{
	fPictCache->AutoWash(inForce);
	fCicnCache->AutoWash(inForce);
	if (fNameCache)
		fNameCache->AutoWash(inForce);
	fFileCache->AutoWash(inForce);
}

void VQzPictureManager::GetCachePicture(VPictureProxyCache* inCache, const VPictureCacheKey& inKey, VPicture& outPicture)
{
	// Cleared first, so a missing cache or picture never leaves the caller's earlier picture in
	// place.
	outPicture = VPicture();
	if (!inCache)
		return;
	VRefPtr<VPictureCacheBlock> block(inCache->RetainAndUpdateCacheBlock(inKey, true), false);
	if (block)
		outPicture = block->GetPicture();
}

void VQzPictureManager::GetPictPicture(sLONG inNumber, VPicture& outPicture, VString* outName)
{
	GetCachePicture(fPictCache.Get(), NumberKey(inNumber), outPicture);
	// The name is looked up apart from the picture and always under 'PICT', even when the picture
	// came from a 'QPCT' resource.
	if (outName && !(fChain && fChain->GetResourceName(kPICTType, inNumber, *outName)))
		outName->Clear();
}

void VQzPictureManager::GetCicnPicture(sLONG inNumber, VPicture& outPicture)
{
	GetCachePicture(fCicnCache.Get(), NumberKey(inNumber), outPicture);
}

void VQzPictureManager::GetPictureByName(const VString& inName, VPicture& outPicture)
{
	GetCachePicture(fNameCache.Get(), NameKey(inName), outPicture);
}

void VQzPictureManager::GetPictureFromFile(const VString& inPosixPath, VPicture& outPicture)
{
	GetCachePicture(fFileCache.Get(), NameKey(inPosixPath), outPicture);
}

void VQzPictureManager::GetPictureNameAndNumber(sLONG inNumber, sLONG& outNumber, VString& outName)
{
	outNumber = 0;
	outName.Clear();
	// For -128 this looks up 'PICT' 128 and returns 128 with its name. The smallest sLONG is
	// refused because its negation overflows.
	if (inNumber < 0 && inNumber != std::numeric_limits<sLONG>::min() && fChain && fChain->GetResourceName(kPICTType, -inNumber, outName))
		outNumber = -inNumber;
}

void VQzPictureManager::SetAlternateDialect(sLONG inDialect)
{
	if (fNameCache)
		fNameCache->SetAlternateDialect(inDialect);
}

void VQzPictureManager::TouchResourcePictureCache(OsType inType)
{
	if (inType == kPICTType)
		fPictCache->TouchParentStamp();
	else if (inType == kCicnType)
		fCicnCache->TouchParentStamp();
}

void VQzPictureManager::TouchResourcePictureCaches()
{
	TouchResourcePictureCache(kPICTType);
	TouchResourcePictureCache(kCicnType);
}

VPictureProxyCache* VQzPictureManager::RetainResourcePictureCache(OsType inType) const
{
	// The cast gives both branches a common pointer type; the two cache classes are siblings and
	// would not convert to each other.
	VPictureProxyCache* cache = inType == kPICTType ? static_cast<VPictureProxyCache*>(fPictCache.Get()) : inType == kCicnType ? fCicnCache.Get() : nullptr;
	// The caller gets its own reference and must release it.
	if (cache)
		cache->Retain();
	return cache;
}
