#pragma once

// The picture manager of an open database: the caches its picture proxies draw from (pictures
// of the Resources folder by name, files by path, 'PICT' and colour-icon resources of the
// resource chain by number), washed of unused pictures now and then.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VPictureProxyCache.h"

class IResourceChain;
class ISpecialFolderDatabase;

namespace ulmo {
class VFolder;
}

// Pictures of resources by number: the picture resource of the data type when the chain has one
// (its data as stored), else the resource of the fallback type.
class VQzPictureProxyCache_MacRes_Base : public ulmo::VPictureProxyCache {
public:
	VQzPictureProxyCache_MacRes_Base(ulmo::sWORD inKind, IResourceChain* inChain, ulmo::OsType inDataType, ulmo::OsType inFallbackType);
	ulmo::OsType GetFallbackType() const { return fFallbackType; }

protected:
	bool LoadPicture(const ulmo::VPictureCacheKey& inKey, ulmo::VPicture& outPicture, ulmo::uLONG8& outStamp) override;
	// The picture of the fallback resource's data; false when it gives none.
	virtual bool ConvertFallbackData(ulmo::sLONG inNumber, const std::vector<ulmo::uBYTE>& inData, ulmo::VPicture& outPicture) = 0;
	IResourceChain* GetChain() const { return fChain.Get(); }

private:
	ulmo::VRefPtr<IResourceChain> fChain;
	ulmo::OsType fDataType;
	ulmo::OsType fFallbackType;
};

// 'QPCT' n, else 'PICT' n with 'MASK' n when there is one (kind 4).
class VQzPictureProxyCache_MacRes_PICT : public VQzPictureProxyCache_MacRes_Base {
public:
	explicit VQzPictureProxyCache_MacRes_PICT(IResourceChain* inChain);

protected:
	// PICT data is kept as it is stored; the PICT codec draws it.
	bool ConvertFallbackData(ulmo::sLONG inNumber, const std::vector<ulmo::uBYTE>& inData, ulmo::VPicture& outPicture) override;
};

// 'qpct' n, else colour icon 'cicn' n (kind 5).
class VQzPictureProxyCache_MacRes_cicn : public VQzPictureProxyCache_MacRes_Base {
public:
	explicit VQzPictureProxyCache_MacRes_cicn(IResourceChain* inChain);

protected:
	// Colour icons become PNG pictures, transparent outside their mask.
	bool ConvertFallbackData(ulmo::sLONG inNumber, const std::vector<ulmo::uBYTE>& inData, ulmo::VPicture& outPicture) override;
};

class VQzPictureManager : public ulmo::IRefCountable {
public:
	static constexpr ulmo::uLONG kWashPeriod = 600000; // milliseconds

	// inFolder: the pictures found by name (the Resources folder), null for none; inDialect the
	// localization's dialect (-2 for none).
	VQzPictureManager(const ISpecialFolderDatabase* inOwner, IResourceChain* inChain, ulmo::VFolder* inFolder, ulmo::sLONG inDialect);
	// Shares the other manager's owner and its PICT, colour-icon and name caches, with a file
	// cache of its own.
	explicit VQzPictureManager(const VQzPictureManager& inShared);

	const ISpecialFolderDatabase* GetOwner() const { return fOwner; }

	// When forced or when the wash time has passed: washes every cache; the next wash comes
	// kWashPeriod later.
	void WashPictureCaches(bool inForce);
	// Washes every cache of the pictures unused for a while, whatever the wash time (the
	// caller keeps the period).
	void AutoWash();
	// Picture n of the 'PICT' cache; outName (when given) the name of resource 'PICT' n.
	void GetPictPicture(ulmo::sLONG inNumber, ulmo::VPicture& outPicture, ulmo::VString* outName);
	void GetCicnPicture(ulmo::sLONG inNumber, ulmo::VPicture& outPicture);
	// Cleared when there is no name cache or no such picture.
	void GetPictureByName(const ulmo::VString& inName, ulmo::VPicture& outPicture);
	void GetPictureFromFile(const ulmo::VString& inPosixPath, ulmo::VPicture& outPicture);
	// Below 0: resource 'PICT' -n, its name and number (empty and 0 when missing). Pictures of
	// the picture library are not kept: empty and 0.
	void GetPictureNameAndNumber(ulmo::sLONG inNumber, ulmo::sLONG& outNumber, ulmo::VString& outName);
	void SetAlternateDialect(ulmo::sLONG inDialect);
	// 'PICT' or 'cicn': every block of that cache becomes stale; other types nothing.
	void TouchResourcePictureCache(ulmo::OsType inType);
	void TouchResourcePictureCaches();
	// The 'PICT' or 'cicn' cache, retained; null for other types.
	ulmo::VPictureProxyCache* RetainResourcePictureCache(ulmo::OsType inType) const;

	ulmo::VPictureProxyCache* GetNameCache() const { return fNameCache.Get(); }
	ulmo::VPictureProxyCache* GetFileCache() const { return fFileCache.Get(); }
	ulmo::VPictureProxyCache* GetPictCache() const { return fPictCache.Get(); }
	ulmo::VPictureProxyCache* GetCicnCache() const { return fCicnCache.Get(); }

protected:
	// Forces a wash before the caches go.
	~VQzPictureManager() override;

private:
	void WashCaches(bool inForce);
	void GetCachePicture(ulmo::VPictureProxyCache* inCache, const ulmo::VPictureCacheKey& inKey, ulmo::VPicture& outPicture);

	const ISpecialFolderDatabase* fOwner;
	ulmo::VRefPtr<IResourceChain> fChain;
	ulmo::VRefPtr<VQzPictureProxyCache_MacRes_PICT> fPictCache;
	ulmo::VRefPtr<VQzPictureProxyCache_MacRes_cicn> fCicnCache;
	ulmo::VRefPtr<ulmo::VPictureProxyCache_LocalizedFolder> fNameCache;
	ulmo::VRefPtr<ulmo::VPictureProxyFileCache> fFileCache;
	ulmo::uLONG fNextWash;
};
