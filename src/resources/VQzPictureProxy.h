#pragma once

// A picture proxy stands for a named picture (a picture of the Resources folder, a file, a
// picture resource) and keeps the current picture with the stamp of its source; Synchronize
// brings it up to date. A proxy without cache holds a fixed picture. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureProxyCache.h"

class ISpecialFolderDatabase;
class VFormContext;
class VQzPictureManager;

namespace ulmo {
class VFileSystemNamespace;
}

class VQzPictureProxy {
public:
	VQzPictureProxy(const VQzPictureProxy& inSource);
	VQzPictureProxy(const ulmo::VPicture& inPicture, const ulmo::VString& inName);
	explicit VQzPictureProxy(const ulmo::VPicture& inPicture);
	// On a cache, keyed by name (a name of the dialogs database starts with "|") or by number.
	VQzPictureProxy(ulmo::VPictureProxyCache* inCache, const ulmo::VString& inName, const ISpecialFolderDatabase* inDatabase);
	VQzPictureProxy(ulmo::VPictureProxyCache* inCache, ulmo::sLONG inNumber, const ISpecialFolderDatabase* inDatabase);
	VQzPictureProxy& operator=(const VQzPictureProxy&) = delete;

	// Brings the picture up to date from its cache; true when it changed. A fixed picture
	// never changes.
	bool Synchronize();
	// Whether the cache holds the key with the proxy's stamp and its source did not change.
	bool IsUpToDate() const;
	const ulmo::VPicture& GetPicture() const { return fPicture; }
	// The cache's kind; 0 for a fixed picture.
	ulmo::sLONG GetPictureProxyKind() const;
	// The proxy's name, empty when it has none.
	ulmo::VString GetPictureProxyName() const;
	ulmo::sLONG GetNumber() const { return fNumber; }
	const ISpecialFolderDatabase* GetOwnerDatabase() const { return fOwner; }
	// The reference of a proxy on a cache, in the long or the short form; false, with an empty
	// text, for a fixed picture.
	bool GetPictureReference(ulmo::VString& outReference, bool inShortForm) const;

private:
	ulmo::VPictureCacheKey Key() const;

	const ISpecialFolderDatabase* fOwner = nullptr;
	ulmo::VRefPtr<ulmo::VPictureProxyCache> fCache;
	ulmo::VString fName;
	bool fHasName = false;
	ulmo::sLONG fNumber = 0;
	ulmo::VPicture fPicture;
	ulmo::uLONG8 fStamp = 0;
};

// New proxies, owned by the caller, or null.
// On the database's name cache (the pictures of its Resources folder); null without database,
// manager or name cache, or for an empty name.
VQzPictureProxy* MakePictureProxyFromPath(const ISpecialFolderDatabase* inDatabase, const ulmo::VString& inName);
// On the 'PICT' cache.
VQzPictureProxy* GetPictureProxyByNumber(const ISpecialFolderDatabase* inDatabase, ulmo::sLONG inNumber);
// On the colour-icon cache.
VQzPictureProxy* MakeCicnPictureProxy(const ISpecialFolderDatabase* inDatabase, ulmo::sLONG inNumber);
// A proxy for a picture reference ("file:logo.png", "#logo.png", "|logo.png", "PICT:128",
// "path:/PROJECT/Images/a.png", "pictlib:Logo" ...), synchronised. Paths are read with the
// namespace given, else the database's. Form contexts do not exist yet: variable references
// ("var:") give no proxy. Null for a text without prefix or with the prefix only.
VQzPictureProxy* MakePictureProxyFromReference(const ISpecialFolderDatabase* inDatabase, VFormContext* inFormContext, ulmo::VFileSystemNamespace* inNamespace, const ulmo::VString& inReference);
VQzPictureProxy* GetPictureProxyByName(const ISpecialFolderDatabase* inDatabase, VFormContext* inFormContext, const ulmo::VString& inReference);

// The internal dialogs database, whose pictures the references with "Qz:" or "|" name (not
// owned; null when none is open).
void SetDialogsPictureDatabase(const ISpecialFolderDatabase* inDatabase);
const ISpecialFolderDatabase* GetDialogsPictureDatabase();
