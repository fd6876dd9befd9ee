#pragma once

// Caches of named pictures that picture proxies draw from. A cache holds one block per key (a
// number, or a name for the name-keyed kinds); a block keeps the picture with the stamp of its
// source when it was read, the cache's parent stamp at that time and when it was last used.
// A proxy keeps the stamp it last took and asks the cache to bring its picture up to date.
// Used from the main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VPicture.h"

#include <map>

namespace ulmo {

class VFolder;

class VPictureCacheBlock : public IRefCountable {
public:
	VPictureCacheBlock(const VPicture& inPicture, uLONG8 inStamp, uLONG8 inParentStamp);

	const VPicture& GetPicture() const { return fPicture; }
	void SetPicture(const VPicture& inPicture, uLONG8 inStamp, uLONG8 inParentStamp);
	uLONG8 GetStamp() const { return fStamp; }
	uLONG8 GetParentStamp() const { return fParentStamp; }
	void SetParentStamp(uLONG8 inStamp) { fParentStamp = inStamp; }
	// Milliseconds of the toolkit's tick count when the block was last read or made.
	uLONG GetLastAccess() const { return fLastAccess; }
	void Touch();

private:
	VPicture fPicture;
	uLONG8 fStamp;
	uLONG8 fParentStamp;
	uLONG fLastAccess = 0;
};

// Whether a picture other than the cache's own copy holds its data (a form drawing it).
bool IsVPictureUsed(const VPicture& inPicture);

// The key of a cache entry: a name when the cache is keyed by name, else a number.
struct VPictureCacheKey {
	sLONG fNumber = 0;
	VString fName;
	bool operator<(const VPictureCacheKey& inOther) const;
};

class VPictureProxyCache : public IRefCountable {
public:
	static constexpr uLONG kWashDelay = 600000; // milliseconds a block unused is kept

	explicit VPictureProxyCache(sWORD inKind);

	sWORD GetKind() const { return fKind; }
	// Advances the parent stamp: every block becomes stale and is read again at its next use.
	void TouchParentStamp() { ++fParentStamp; }
	uLONG8 GetParentStamp() const { return fParentStamp; }

	// The block of the key brought up to date (one reference), or null when the source has no
	// picture. Without inLoadAllowed a block found is answered as it is, stale or not.
	virtual VPictureCacheBlock* RetainAndUpdateCacheBlock(const VPictureCacheKey& inKey, bool inLoadAllowed);
	// The stamp of the key's block, false when there is none.
	bool GetStamp(const VPictureCacheKey& inKey, uLONG8& outStamp) const;
	// Whether the key's source changed since its block was read (a stale block counts).
	virtual bool IsEntryChanged(const VPictureCacheKey& inKey) const;
	// Brings a proxy's picture and stamp up to date; true when the picture changed.
	bool Synchronize(const VPictureCacheKey& inKey, VPicture& ioPicture, uLONG8& ioStamp);

	virtual void RemoveEntry(const VPictureCacheKey& inKey);
	virtual void RemoveAllEntries();
	// Drops blocks whose picture is not in use and that were not used for kWashDelay (all of
	// them when forced) and entries without block.
	virtual void AutoWash(bool inForce);
	sLONG GetEntryCount() const { return sLONG(fEntries.size()); }

protected:
	~VPictureProxyCache() override;
	// Reads the key's picture from the source with its stamp; false when there is none.
	virtual bool LoadPicture(const VPictureCacheKey& inKey, VPicture& outPicture, uLONG8& outStamp) = 0;
	// The source's current stamp of the key, without reading the picture; false when the
	// source cannot tell it cheaply (the parent stamp then decides).
	virtual bool GetSourceStamp(const VPictureCacheKey&, uLONG8&) const { return false; }

	VPictureCacheBlock* FindBlock(const VPictureCacheKey& inKey) const;

private:
	sWORD fKind;
	uLONG8 fParentStamp = 1;
	std::map<VPictureCacheKey, VRefPtr<VPictureCacheBlock>> fEntries;
};

// Reads the picture of a file: its bytes when a picture codec reads them (a Mac picture file's
// without its 512-byte header); false otherwise, for a missing file, a folder or a file past
// inMaxBytes. outStamp gets the file's modification time
// and size folded together.
bool ReadPictureFile(const VString& inPosixPath, VPicture& outPicture, uLONG8& outStamp, sLONG8 inMaxBytes = 256 * 1024 * 1024);
// The stamp ReadPictureFile would give, without reading; false when the file is missing.
bool GetPictureFileStamp(const VString& inPosixPath, uLONG8& outStamp);

// Pictures of files keyed by their POSIX path (cache kind 2).
class VPictureProxyFileCache : public VPictureProxyCache {
public:
	VPictureProxyFileCache();

protected:
	bool LoadPicture(const VPictureCacheKey& inKey, VPicture& outPicture, uLONG8& outStamp) override;
	bool GetSourceStamp(const VPictureCacheKey& inKey, uLONG8& outStamp) const override;
};

// Pictures of a folder keyed by their name in it (a relative path with "/" between steps, never
// leaving the folder), looked up first in the dialect's localized folder ("fr.lproj" ...) when
// one is set (cache kind 1).
class VPictureProxyCache_LocalizedFolder : public VPictureProxyCache {
public:
	// inDialect -2 (none) looks in the folder only.
	VPictureProxyCache_LocalizedFolder(const VFolder& inFolder, sLONG inDialect);
	void SetAlternateDialect(sLONG inDialect) { fDialect = inDialect; }
	const VString& GetFolderPath() const { return fFolderPath; }
	// The POSIX path the name resolves to (the localized file first), false when neither exists
	// or the name leaves the folder.
	bool ResolveName(const VString& inName, VString& outPosixPath) const;

protected:
	bool LoadPicture(const VPictureCacheKey& inKey, VPicture& outPicture, uLONG8& outStamp) override;
	bool GetSourceStamp(const VPictureCacheKey& inKey, uLONG8& outStamp) const override;

private:
	VString fFolderPath; // POSIX, with a trailing "/"
	sLONG fDialect;
};

} // namespace ulmo
