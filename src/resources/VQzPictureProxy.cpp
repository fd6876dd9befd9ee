/*
 * Makes picture proxies and keeps their pictures in step with the caches behind them. The
 * factories find the database's picture manager, choose one of its caches and build a proxy keyed
 * by name or by number; MakePictureProxyFromReference makes that choice from the prefix of a text.
 * Synchronize first asks IsUpToDate, then has the cache refresh picture and stamp together.
 * References to dialogs pictures depend on a process-wide pointer, so SetDialogsPictureDatabase
 * has to come before them.
 */
#include "resources/VQzPictureProxy.h"

#include "platform/base/VFile.h"
#include "platform/base/VFileSystemNamespace.h"
#include "resources/ISpecialFolderDatabase.h"
#include "resources/PictureFormats.h"
#include "resources/VQzPictureManager.h"

using namespace ulmo;

// The stamp travels with the picture, so a copy of a current proxy is itself current and needs no
// reload.
VQzPictureProxy::VQzPictureProxy(const VQzPictureProxy& inSource)
	: fOwner(inSource.fOwner)
	, fCache(inSource.fCache)
	, fName(inSource.fName)
	, fHasName(inSource.fHasName)
	, fNumber(inSource.fNumber)
	, fPicture(inSource.fPicture)
	, fStamp(inSource.fStamp)
{}

VQzPictureProxy::VQzPictureProxy(const VPicture& inPicture, const VString& inName)
	: fName(inName)
	, fHasName(true)
	, fPicture(inPicture)
{}

VQzPictureProxy::VQzPictureProxy(const VPicture& inPicture)
	: fPicture(inPicture)
{}

VQzPictureProxy::VQzPictureProxy(VPictureProxyCache* inCache, const VString& inName, const ISpecialFolderDatabase* inDatabase)
	: fOwner(inDatabase)
	, fCache(inCache)
	, fName(inName)
	, fHasName(true)
{}

VQzPictureProxy::VQzPictureProxy(VPictureProxyCache* inCache, sLONG inNumber, const ISpecialFolderDatabase* inDatabase)
	: fOwner(inDatabase)
	, fCache(inCache)
	, fNumber(inNumber)
{}

VPictureCacheKey VQzPictureProxy::Key() const
{
	VPictureCacheKey key;
	// Positions in GetSubString start at 1: "|logo.png" has 9 characters, so 8 are taken from
	// position 2, which leaves "logo.png".
	if (fHasName) {
		// A dialogs picture keeps its "|" in its name, not in the dialogs cache's key.
		key.fName = IsDialogPicturePath(fName) ? fName.GetSubString(2, fName.GetLength() - 1) : fName;
	} else {
		key.fNumber = fNumber;
	}
	return key;
}

bool VQzPictureProxy::IsUpToDate() const
{
	if (!fCache)
		return true;
	const VPictureCacheKey key = Key();
	uLONG8 stamp = 0;
	// Three things must hold: the cache knows the key, its stamp equals the one stored with
	// fPicture, and the source itself has not changed. The stamp alone would miss a source that
	// changed since the cache last read it.
	return fCache->GetStamp(key, stamp) && stamp == fStamp && !fCache->IsEntryChanged(key);
}

bool VQzPictureProxy::Synchronize()
{
	if (!fCache || IsUpToDate())
		return false;
	return fCache->Synchronize(Key(), fPicture, fStamp);
}

sLONG VQzPictureProxy::GetPictureProxyKind() const
{
	return fCache ? fCache->GetKind() : 0;
}

VString VQzPictureProxy::GetPictureProxyName() const
{
	return fHasName ? fName : VString();
}

bool VQzPictureProxy::GetPictureReference(VString& outReference, bool inShortForm) const
{
	outReference.Clear();
	if (!fCache)
		return false;
	outReference = fHasName ? MakePictureReference(fCache->GetKind(), fName, inShortForm) : MakePictureReferenceFromNumber(fCache->GetKind(), fNumber, inShortForm);
	// A proxy on a cache can still return false, when no reference text can be made for its kind.
	return !outReference.IsEmpty();
}

namespace {

// A plain pointer that is not retained: it has to be set to null or replaced before the database
// it points to goes away.
const ISpecialFolderDatabase* sDialogsPictureDatabase = nullptr;

VQzPictureManager* ManagerOf(const ISpecialFolderDatabase* inDatabase)
{
	return inDatabase ? inDatabase->GetPictureManager() : nullptr;
}

// Passes null through, so the factories can be wrapped directly. The result of Synchronize is
// dropped: a proxy whose picture could not be loaded is still returned.
VQzPictureProxy* Synchronized(VQzPictureProxy* inProxy)
{
	if (inProxy)
		inProxy->Synchronize();
	return inProxy;
}

} // namespace

void SetDialogsPictureDatabase(const ISpecialFolderDatabase* inDatabase)
{
	sDialogsPictureDatabase = inDatabase;
}

const ISpecialFolderDatabase* GetDialogsPictureDatabase()
{
	return sDialogsPictureDatabase;
}

// The new proxy has no picture until Synchronize is called; the same goes for the two factories by
// number below.
VQzPictureProxy* MakePictureProxyFromPath(const ISpecialFolderDatabase* inDatabase, const VString& inName)
{
	VQzPictureManager* manager = ManagerOf(inDatabase);
	if (!manager || !manager->GetNameCache() || inName.IsEmpty())
		return nullptr;
	return new VQzPictureProxy(manager->GetNameCache(), inName, inDatabase);
}

VQzPictureProxy* GetPictureProxyByNumber(const ISpecialFolderDatabase* inDatabase, sLONG inNumber)
{
	VQzPictureManager* manager = ManagerOf(inDatabase);
	return manager ? new VQzPictureProxy(manager->GetPictCache(), inNumber, inDatabase) : nullptr;
}

VQzPictureProxy* MakeCicnPictureProxy(const ISpecialFolderDatabase* inDatabase, sLONG inNumber)
{
	VQzPictureManager* manager = ManagerOf(inDatabase);
	return manager ? new VQzPictureProxy(manager->GetCicnCache(), inNumber, inDatabase) : nullptr;
}

VQzPictureProxy* MakePictureProxyFromReference(const ISpecialFolderDatabase* inDatabase, VFormContext*, VFileSystemNamespace* inNamespace, const VString& inReference)
{
	int32_t length = 0;
	bool dialogs = false;
	const int32_t kind = FindPictureReferencePrefix(inReference, length, &dialogs);
	if (kind == kPictureReferenceNone || length >= inReference.GetLength())
		return nullptr;
	// The argument is what follows the prefix: in "PICT:128", with a prefix of 5 characters, the 3
	// characters from position 6, "128".
	const VString argument = inReference.GetSubString(length + 1, inReference.GetLength() - length);
	switch (kind) {
	case kPictureReferenceFile:
		if (dialogs) {
			const ISpecialFolderDatabase* database = GetDialogsPictureDatabase();
			VQzPictureManager* manager = ManagerOf(database);
			if (!manager || !manager->GetNameCache())
				return nullptr;
			// The "|" is put back so that the proxy's name still marks a dialogs picture; Key
			// takes it off again for the cache. The proxy belongs to the dialogs database, not to
			// inDatabase.
			VString name("|");
			name += argument;
			return Synchronized(new VQzPictureProxy(manager->GetNameCache(), name, database));
		}
		return Synchronized(MakePictureProxyFromPath(inDatabase, argument));
	case kPictureReferencePath: {
		VQzPictureManager* manager = ManagerOf(inDatabase);
		// The caller's namespace wins over the database's. The manager still comes from
		// inDatabase, so a namespace alone is not enough.
		VFileSystemNamespace* names = inNamespace ? inNamespace : inDatabase ? inDatabase->GetFileSystemNamespace() : nullptr;
		if (!manager || !names)
			return nullptr;
		VRefPtr<VFile> file(VFileSystemNamespace::CreateFileFromFileSystemPath(argument, nullptr, names), false);
		if (!file)
			return nullptr;
		// The file cache is keyed by POSIX path, as in VQzPictureManager::GetPictureFromFile, so
		// different spellings that resolve to one path share an entry.
		VString path;
		file->GetPath().GetPosixPath(path);
		return Synchronized(new VQzPictureProxy(manager->GetFileCache(), path, inDatabase));
	}
	case kPictureReferencePICT: return Synchronized(GetPictureProxyByNumber(inDatabase, argument.GetLong()));
	case kPictureReferenceCicn: return Synchronized(MakeCicnPictureProxy(inDatabase, argument.GetLong()));
	// The database builds this proxy itself, and it is returned without a Synchronize here.
	case kPictureReferenceLibrary: return inDatabase ? inDatabase->NewLibraryPictureProxy(argument) : nullptr;
	default: return nullptr; // variables need a form context
	}
}

VQzPictureProxy* GetPictureProxyByName(const ISpecialFolderDatabase* inDatabase, VFormContext* inFormContext, const VString& inReference)
{
	// With no namespace given, "path:" references are resolved in the database's own.
	return MakePictureProxyFromReference(inDatabase, inFormContext, nullptr, inReference);
}
