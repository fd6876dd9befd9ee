#pragma once

// The picture library of an open structure: numbered, named pictures kept as pseudo-resources
// of its main container ("QPCT" n the picture, "qpct" n a 69 by 60 thumbnail of one larger than
// 160 pixels, "PIC#" 128 the list as a value bag, "PCTS" 0 a counter bumped when a picture's
// data changes). Every change holds the design locks ("picture_lib" 128 around the list,
// "picture" n around a picture's data) and is written at once, so other processes follow
// through the stamps (Synchronize). Pictures are served from two proxy caches, never kept here.

#include "platform/base/VErrorCodes.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VPictureProxyCache.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class CPseudoResContainer;
class ISpecialFolderDatabase;
class VQzPictureProxy;
class VQzUserLock;
class VQzUserLockManager;

namespace ulmo {
class VPicture;
class VValueBag;
} // namespace ulmo

// The library's results: toolkit codes its callers know (5, 100 and 401 as the older library
// numbered them; a number already taken is an invalid parameter).
inline constexpr ulmo::VError kPictureLibraryLocked = ulmo::VE_UNIMPLEMENTED; // a picture another holds
inline constexpr ulmo::VError kPictureLibraryNoMemory = ulmo::VE_VALUE_CANNOT_BE_SERIALIZED; // no room for its resource
inline constexpr ulmo::VError kPictureLibraryNotFound = ulmo::VE_PROPERTY_NOT_FOUND; // no lock, no such picture
inline constexpr ulmo::VError kPictureLibraryNumberTaken = ulmo::VE_INVALID_PARAMETER;

// Told after each change of the library (the structure's "PictureLibrary" signal).
class IPictureLibraryListener {
public:
	virtual ~IPictureLibraryListener() = default;
	virtual void PictureLibraryChanged() = 0;
};

class VPictureLibraryEntry : public ulmo::IRefCountable {
public:
	VPictureLibraryEntry(ulmo::sLONG inNumber, const ulmo::VString& inName)
		: fNumber(inNumber)
		, fName(inName)
	{}
	// "id" (default -1) and "name".
	explicit VPictureLibraryEntry(const ulmo::VValueBag& inBag);
	void SaveToBag(ulmo::VValueBag& ioBag) const;

	ulmo::sLONG GetNumber() const { return fNumber; }
	const ulmo::VString& GetName() const { return fName; }
	void SetName(const ulmo::VString& inName) { fName = inName; }

private:
	ulmo::sLONG fNumber;
	ulmo::VString fName;
};

// Pictures of one pseudo-resource type of the container by number, stamped by the resource's
// stamp; marked dirty when the library's picture stamp moves.
class VQzPictureProxyCache_PictLib : public ulmo::VPictureProxyCache {
public:
	VQzPictureProxyCache_PictLib(ulmo::sWORD inKind, CPseudoResContainer* inContainer, ulmo::OsType inType, ulmo::uLONG inStamp);
	ulmo::uLONG GetTimeStamp() const { return fTimeStamp; }
	// Every block is read again at its next use.
	void SetDirty(ulmo::uLONG inStamp);
	void Clear(ulmo::sLONG inNumber) { RemoveEntry({ inNumber, {} }); }

protected:
	bool LoadPicture(const ulmo::VPictureCacheKey& inKey, ulmo::VPicture& outPicture, ulmo::uLONG8& outStamp) override;
	bool GetSourceStamp(const ulmo::VPictureCacheKey& inKey, ulmo::uLONG8& outStamp) const override;

private:
	CPseudoResContainer* const fContainer;
	const ulmo::OsType fType;
	ulmo::uLONG fTimeStamp;
};

class VPictureLibrary : public ulmo::IRefCountable {
public:
	enum StoreMode : ulmo::sLONG { kStoreUnderNumber = 0, kStoreByName = 1, kStoreUnderNewNumber = 2 };
	static constexpr ulmo::sLONG kThumbnailWidth = 69, kThumbnailHeight = 60;
	static constexpr ulmo::sLONG kThumbnailThreshold = 160; // pictures up to this size have none

	// Loads the list (converting an old one). Neither argument is owned; the listener may be null.
	VPictureLibrary(CPseudoResContainer* inContainer, VQzUserLockManager* inLocks, IPictureLibraryListener* inListener);

	bool HasPicture(ulmo::sLONG inNumber) const { return fEntriesByNumber.count(inNumber) != 0; }
	const VPictureLibraryEntry* FindEntry(ulmo::sLONG inNumber) const;
	// By the name in any case; the first entry of the name.
	bool FindLibraryPictureByName(const ulmo::VString& inName, ulmo::sLONG& outNumber) const;
	bool GetPictureName(ulmo::sLONG inNumber, ulmo::VString& outName) const;
	// In ascending number order.
	std::vector<ulmo::VRefPtr<VPictureLibraryEntry>> GetEntries() const;
	ulmo::sLONG GetCount() const { return fCount; }
	ulmo::uLONG GetListStamp() const { return fListStamp; }
	// The picture, or its thumbnail (the picture itself when it has none); false, the picture
	// left alone, for a number not in the library.
	bool GetPicture(ulmo::sLONG inNumber, ulmo::VPicture& outPicture);
	bool GetPictureByName(const ulmo::VString& inName, ulmo::VPicture& outPicture);
	bool GetThumbnail(ulmo::sLONG inNumber, ulmo::VPicture& outPicture);
	// New proxies (the caller's) on the picture cache for the number (not checked), bound to
	// the database, synchronised when asked; by name, null when no entry bears it.
	VQzPictureProxy* NewProxy(ulmo::sLONG inNumber, const ISpecialFolderDatabase* inDatabase, bool inSynchronize);
	VQzPictureProxy* NewProxyByName(const ulmo::VString& inName, const ISpecialFolderDatabase* inDatabase, bool inSynchronize);
	// The container's smallest unused "QPCT" id when nothing was added yet, else the first
	// free number above the last one added.
	ulmo::sLONG GetNewPictureNumber();

	// Retained locks, or null when refused (or without a lock manager).
	VQzUserLock* LockLibrary(VQzUserLock* inExisting);
	// The library's lock for a change from outside the library (the commands), shown to the user
	// by no dialog: LockLibrary anew.
	VQzUserLock* LockForChange() { return LockLibrary(nullptr); }
	VQzUserLock* LockPicture(ulmo::sLONG inNumber, VQzUserLock* inExisting);
	static void ReleaseLock(VQzUserLock* inLock);

	// Adds or replaces a picture: under the number (kStoreUnderNumber), by name (the number of
	// the entry of the name in any case, else the number when free, else a new one) or under a
	// new number; the number used is written back. kPictureLibraryNotFound when the library's
	// lock is refused, kPictureLibraryLocked for the picture's.
	[[nodiscard]] ulmo::VError StorePicture(VQzUserLock* inLock, ulmo::sLONG& ioNumber, const ulmo::VString& inName, const ulmo::VPicture& inPicture, StoreMode inMode);
	[[nodiscard]] ulmo::VError ReplacePicture(VQzUserLock* inLock, ulmo::sLONG inNumber, const ulmo::VPicture& inPicture);
	// The container's answer to the last picture written by the two above (0: written; the
	// pseudo-resources' codes, kPseudoResReadOnly for a structure opened read-only).
	int16_t GetLastResourceError() const { return fLastResourceError; }
	[[nodiscard]] ulmo::VError DeletePicture(VQzUserLock* inLibraryLock, VQzUserLock* inPictureLock, ulmo::sLONG inNumber);
	// The entry removed by a holder of the library's lock (LockForChange): DeletePicture, its
	// picture's lock taken for the step.
	[[nodiscard]] ulmo::VError RemovePicture(VQzUserLock* inLibraryLock, ulmo::sLONG inNumber) { return DeletePicture(inLibraryLock, nullptr, inNumber); }
	// Nothing changes when the lock is refused or the number is not in the library.
	void RenamePicture(VQzUserLock* inLock, ulmo::sLONG inNumber, const ulmo::VString& inName, bool inSave);
	// The in-memory steps of the above, without locks or storage.
	[[nodiscard]] ulmo::VError AddEntry(ulmo::sLONG inNumber, const ulmo::VString& inName);
	[[nodiscard]] ulmo::VError RemoveEntry(ulmo::sLONG inNumber);

	// The list as a bag into "PIC#" 128; false (the stored list unchanged) on a stream error.
	bool SaveList();
	// Reads "PIC#" 128 (an old list is converted in place first, its pictures with it) and makes
	// sure "PCTS" 0 exists.
	void LoadList();
	void ClearEntries();
	// Follows changes made elsewhere: the picture stamp dirties the caches, the list's stamp
	// reloads the list; true (and the listener told) when anything changed.
	bool Synchronize();
	void AutoWash(bool inForce);

protected:
	~VPictureLibrary() override;

private:
	bool ReadStamp(ulmo::OsType inType, ulmo::sLONG inID, ulmo::uLONG& outStamp) const;
	void EnsureStampResource();
	void TouchStamp();
	void UpdateThumbnail(const ulmo::VPicture& inPicture, ulmo::sLONG inNumber);
	void NotifyChanged();

	CPseudoResContainer* const fContainer;
	VQzUserLockManager* const fLocks;
	IPictureLibraryListener* const fListener;
	std::map<ulmo::sLONG, ulmo::VRefPtr<VPictureLibraryEntry>> fEntriesByNumber;
	std::unordered_multimap<std::u16string, VPictureLibraryEntry*> fEntriesByName; // lower-case names
	ulmo::uLONG fListStamp = 1;
	ulmo::sLONG fLastNumber = -1;
	int16_t fLastResourceError = 0;
	ulmo::sLONG fCount = 0;
	bool fConverting = false;
	ulmo::VRefPtr<VQzPictureProxyCache_PictLib> fPictureCache;
	ulmo::VRefPtr<VQzPictureProxyCache_PictLib> fThumbnailCache;
};

// An old "PIC#" list (a signed 16-bit count, then 34-byte records: a name of up to 31 Mac
// characters with its length byte, padded to 32, and the picture's 16-bit id) rewritten as the
// bag list. False, the list left alone, for one under 2 bytes or whose count runs past it.
bool ConvertOldPictureList(std::vector<ulmo::uBYTE>& ioList);
// Every picture of the (converted) list still stored as "PICT" n with its "PIWZ" n becomes
// "QPCT" n with its split settings, and its thumbnail.
void ConvertOldLibraryPictures(CPseudoResContainer& ioContainer);
// Writes or removes the thumbnail of one picture.
void WriteLibraryThumbnail(CPseudoResContainer& ioContainer, const ulmo::VPicture& inPicture, ulmo::sLONG inNumber);
