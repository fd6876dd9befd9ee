/*
 * Finds the folder that a numbered kind stands for and, when asked, makes it. RetainSpecialFolder
 * refuses numbers out of range, Build composes the folder, and Finish lets it through only if it
 * exists or could be made. Kinds that lie inside another ask for it through Kind, which runs the
 * same steps, so a parent that is missing and not to be made leaves the child null too.
 * GetSpecialFolderPath turns the result into a path, and the selector functions map other numbers
 * onto it. One shared pointer holds the current database, which several kinds fall back on.
 */
#include "resources/SpecialFolders.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VProcess.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <atomic>
#include <filesystem>
#include <system_error>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

using FolderRef = VRefPtr<VFolder>;

// Not owned: nothing here retains or releases the database, so it must be replaced or set to null
// before it is destroyed. Being atomic protects the pointer, not the object's lifetime.
std::atomic<const ISpecialFolderDatabase*> sCurrentDatabase{ nullptr };

constexpr sLONG kFolderNamesList = 10135;
// Raise this together with a new case in Build, or RetainSpecialFolder refuses the new kind before
// Build sees it.
constexpr sLONG kLastKind = 52;

// Takes over a reference already held, as the Retain functions hand it out; retaining it again
// would leak the folder.
FolderRef Adopt(VFolder* inFolder)
{
	return FolderRef(inFolder, false);
}

VString LocalizedName(sLONG inIndex, const char* inDefault)
{
	VString name;
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	// An empty string in the list counts as missing, because Sub gives null for an empty name and
	// the kind would then have no folder.
	if (!manager || !manager->GetListString(kFolderNamesList, inIndex, name) || name.IsEmpty())
		name = VString(inDefault);
	return name;
}

FolderRef ProcessFolder(OsType inKind)
{
	VProcess* process = VProcess::Get();
	return process ? Adopt(process->RetainFolder(inKind)) : nullptr;
}

FolderRef ProductFolder(ESystemFolderKind inKind, bool inCreate)
{
	VProcess* process = VProcess::Get();
	if (!process)
		return nullptr;
	StErrorContextInstaller silent(false);
	return Adopt(process->RetainProductSystemFolder(inKind, inCreate));
}

// A sub-folder of one path step; the result must lie inside its parent.
FolderRef Sub(const FolderRef& inParent, const VString& inName)
{
	// A null parent passes through as null, which lets calls be nested without a test at each
	// step.
	if (!inParent || inName.IsEmpty())
		return nullptr;
	VFilePath path(inParent->GetPath());
	path.ToSubFolder(inName);
	// Stops a name that would lead outside, such as one that climbs to the parent's own parent.
	// Nothing is looked up or made on disk here; that is left to Finish.
	if (!path.IsFolder() || !path.IsChildOf(inParent->GetPath()))
		return nullptr;
	return FolderRef(new VFolder(path), false);
}

FolderRef Sub(const FolderRef& inParent, const char* inName)
{
	return Sub(inParent, VString(inName));
}

// A sub-folder that may be a link: an existing link stands for its target; a link that leads
// nowhere gives null, so that nothing is ever made through it.
FolderRef SubFollowingLink(const FolderRef& inParent, const char* inName)
{
	FolderRef folder = Sub(inParent, inName);
	if (!folder)
		return nullptr;
	std::error_code ec;
	// The folder's path ends in a slash, and parent_path only takes that off: "/a/Logs/" becomes
	// "/a/Logs". With the slash kept, the test below would look at the link's target instead of
	// the link.
	fs::path path = fs::path(folder->GetPath().GetNativePath()).parent_path();
	// A path that does not exist is no link either, so the plain sub-folder is returned and Finish
	// can still make it.
	if (!fs::is_symlink(path, ec))
		return folder;
	// Fails when the target does not exist; a target that is not a directory is refused by the
	// next test.
	fs::path target = fs::canonical(path, ec);
	if (ec || !fs::is_directory(target, ec))
		return nullptr;
	// The slash taken off above is put back, so the target is read as a folder path.
	return FolderRef(new VFolder(VString(target.string() + "/"), FPS_POSIX), false);
}

// Turns a composed folder into an answer: null unless it exists or inCreate let it be made.
// Missing levels in between are made with it, which is why Build can nest Sub without finishing
// each level.
FolderRef Finish(FolderRef inFolder, bool inCreate)
{
	if (!inFolder)
		return nullptr;
	if (inFolder->Exists())
		return inFolder;
	if (!inCreate)
		return nullptr;
	StErrorContextInstaller silent(false);
	if (inFolder->CreateRecursive() != VE_OK)
		return nullptr;
	return inFolder;
}

// Takes over the file's reference and releases it on return; the folder holds a reference of its
// own.
FolderRef FolderOfFile(VFile* inFile)
{
	VRefPtr<VFile> file(inFile, false);
	return file ? Adopt(file->RetainParentFolder()) : nullptr;
}

FolderRef StructureFolder(const ISpecialFolderDatabase* inDatabase)
{
	return inDatabase ? FolderOfFile(inDatabase->RetainStructureFile()) : nullptr;
}

// The structure's folder, or the current application database's when the database has no
// structure file.
FolderRef StructureFolderOrCurrent(const ISpecialFolderDatabase* inDatabase)
{
	// The second lookup also runs when there is no database at all, and gives null when there is
	// no current one either.
	if (FolderRef folder = StructureFolder(inDatabase))
		return folder;
	return StructureFolder(GetCurrentFolderDatabase());
}

bool IsRemote(const ISpecialFolderDatabase* inDatabase)
{
	if (!inDatabase)
		return false;
	// The application's database decides when there is one, so a database opened within an
	// application counts as remote whenever that application is.
	const ISpecialFolderDatabase* application = inDatabase->GetApplicationDatabase();
	return (application ? application : inDatabase)->IsApplicationRemote();
}

// Needs a database that is not null. When it answers false, GetApplicationDatabase is known not to
// be null, which the caller building kind 5 relies on.
bool IsOwnApplication(const ISpecialFolderDatabase* inDatabase)
{
	const ISpecialFolderDatabase* application = inDatabase->GetApplicationDatabase();
	return !application || application == inDatabase;
}

// The cleaned name is a single path step, so a name with a slash cannot add levels to the path.
VString NameStep(const ISpecialFolderDatabase* inDatabase)
{
	VString name;
	inDatabase->GetName(name);
	return MakeFolderNameStep(name);
}

// Goes through the public function, not Build, so a parent is checked, and made with inCreate,
// before anything is placed in it.
FolderRef Kind(sLONG inKind, bool inCreate, const ISpecialFolderDatabase* inDatabase)
{
	return Adopt(RetainSpecialFolder(inKind, inCreate, inDatabase));
}

// The parent of kind 9 and 50: the database's own "Resources", else the program's resources.
FolderRef ComponentsParent(bool inCreate, const ISpecialFolderDatabase* inDatabase)
{
	// The bundle's folder is used as the database gives it, without passing through Finish,
	// whereas kind 34 below does.
	if (inDatabase && inDatabase->HasOwnResourceBundle())
		return Adopt(inDatabase->RetainOwnResourcesFolder());
	return Kind(34, inCreate, inDatabase);
}

// Kinds 22, 23, 30 and 31: the plug-ins or components of the executable, or, for an
// application opened from a server, the copies kept beside its structure.
FolderRef ExtensionsFolder(const char* inName, bool inCache, bool inCreate, const ISpecialFolderDatabase* inDatabase)
{
	// With a remote application the plug-ins lie under the structure's folder, in "Qz" or its
	// localized name, then inName; their cache is a "Cache" folder inside that same place.
	if (IsRemote(inDatabase)) {
		if (inCache)
			return Sub(ExtensionsFolder(inName, false, inCreate, inDatabase), "Cache");
		// Finished by hand because Sub does not look at the disk: without inCreate, a missing
		// middle folder ends the search here.
		FolderRef middle = Sub(Kind(3, inCreate, inDatabase), LocalizedName(13, "Qz"));
		return Sub(Finish(middle, inCreate), inName);
	}
	if (!inCache)
		return Sub(Kind(0, inCreate, inDatabase), inName);
	// The cache does not go beside the executable but under kind 5, the database's own
	// preferences. Kind 5 is null without a database, and so is this cache.
	return Sub(Sub(Sub(Kind(5, inCreate, inDatabase), LocalizedName(13, "QzServer")), inName), "Cache");
}

// Composes the folder of a kind without promising that it exists. Numbers with no case, such as 27
// to 29, give null.
FolderRef Build(sLONG inKind, bool inCreate, const ISpecialFolderDatabase* inDatabase)
{
	switch (inKind) {
		case 0:
			return ProcessFolder(MakeOsType("EXEC"));
		case 1:
			return ProcessFolder(MakeOsType("BNDL"));
		case 2:
			return inDatabase ? FolderOfFile(inDatabase->RetainDataFile()) : nullptr;
		case 3:
			// Without a database the executable's folder stands in, and it is never made.
			return inDatabase ? StructureFolderOrCurrent(inDatabase) : Kind(0, false, nullptr);
		case 4:
			return ProductFolder(eFK_UserPreferences, inCreate);
		case 5: {
			if (!inDatabase)
				return nullptr;
			// An application's own database named "Shop" gets Shop under kind 4; a database
			// "Tools" whose application is "Shop" gets Shop/Tools, so databases of the same name
			// in two applications stay apart.
			FolderRef folder = Kind(4, inCreate, inDatabase);
			if (!IsOwnApplication(inDatabase))
				folder = Sub(folder, NameStep(inDatabase->GetApplicationDatabase()));
			return Sub(folder, NameStep(inDatabase));
		}
		case 6:
			return ProductFolder(eFK_UserApplicationData, inCreate);
		case 7:
			return ProcessFolder(MakeOsType("QzEX"));
		case 8:
			return ProcessFolder(MakeOsType("NCMP"));
		case 9:
			return Sub(ComponentsParent(inCreate, inDatabase), "Internal Components");
		case 10:
			return ProcessFolder(MakeOsType("DTDs"));
		case 11:
			return ProcessFolder(MakeOsType("XSDs"));
		case 12:
			return ProcessFolder(MakeOsType("XSLs"));
		case 13:
			return Sub(Sub(Kind(4, inCreate, inDatabase), "Favorites v17"), "Remote");
		case 14:
			return Sub(Sub(Kind(4, inCreate, inDatabase), "Favorites v17"), "Local");
		case 16:
			return Sub(Kind(0, inCreate, inDatabase), "UpgradeQzClient");
		case 17: {
			FolderRef bundle = Kind(1, inCreate, inDatabase);
			// The folder lies beside the bundle, so the bundle's parent must already be there; it
			// is not made.
			FolderRef parent = bundle ? Adopt(bundle->RetainParentFolder()) : nullptr;
			if (!parent || !parent->Exists())
				return nullptr;
			VProcess* process = VProcess::Get();
			VString name("$");
			// A product named "Shop" gives "$ShopClient". Without a process the empty name becomes
			// "_", giving "$_Client".
			name += MakeFolderNameStep(process ? process->GetProductName() : VString());
			name += VString("Client");
			return Sub(parent, name);
		}
		case 18:
			return Sub(Kind(3, inCreate, inDatabase), LocalizedName(2, "WinQzX"));
		case 19:
			return Sub(Kind(3, inCreate, inDatabase), LocalizedName(1, "MacQzX"));
		case 20:
			return Sub(Kind(3, inCreate, inDatabase), "Plugins");
		case 21:
			return Sub(Kind(20, inCreate, inDatabase), "Cache");
		case 22:
			return ExtensionsFolder("Plugins", false, inCreate, inDatabase);
		case 23:
			return ExtensionsFolder("Plugins", true, inCreate, inDatabase);
		case 24:
			return Sub(Kind(3, inCreate, inDatabase), "Extras");
		case 25:
			return Sub(Kind(24, inCreate, inDatabase), "Cache");
		case 30:
			return ExtensionsFolder("Components", false, inCreate, inDatabase);
		case 31:
			return ExtensionsFolder("Components", true, inCreate, inDatabase);
		case 32:
			return Sub(Kind(3, inCreate, inDatabase), "Components");
		case 33:
			return Sub(Kind(32, inCreate, inDatabase), "Cache");
		case 34:
		case 38:
			return ProcessFolder(MakeOsType("RSRC"));
		case 35:
			return Kind(34, false, inDatabase);
		case 36:
			return Kind(40, inCreate, inDatabase);
		case 37:
			return ProcessFolder(MakeOsType("PLST"));
		case 39:
			// Strictly the given database's structure: unlike kind 3 there is no fallback to the
			// current database or to the executable.
			return StructureFolder(inDatabase);
		case 40:
			// Does not go through kind 3, which without a database would give the executable's
			// folder; here the current database's structure is used, or the result is null.
			return Sub(StructureFolderOrCurrent(inDatabase), "Resources");
		case 41:
			return Sub(Kind(40, inCreate, inDatabase), "Cache");
		case 42:
			return SubFollowingLink(Kind(39, inCreate, inDatabase), "Preferences");
		case 43: {
			if (!inDatabase)
				return nullptr;
			// For internal dialogs the folder is that of the current database, or the executable's
			// when none is set; otherwise it is the database's own.
			if (!inDatabase->IsInternalDialogs())
				return Kind(3, inCreate, inDatabase);
			const ISpecialFolderDatabase* current = GetCurrentFolderDatabase();
			return current ? Kind(3, inCreate, current) : Kind(0, false, nullptr);
		}
		case 44: {
			// The given database's structure file first, then the current one's. With neither,
			// RetainLogsFolder gets null and answers null.
			VRefPtr<VFile> structure(inDatabase ? inDatabase->RetainStructureFile() : nullptr, false);
			if (!structure && GetCurrentFolderDatabase())
				structure = VRefPtr<VFile>(GetCurrentFolderDatabase()->RetainStructureFile(), false);
			return Adopt(RetainLogsFolder(structure.Get(), inCreate));
		}
		case 45:
			return ProductFolder(eFK_UserCache, inCreate);
		case 46:
			return Sub(Sub(Kind(34, false, inDatabase), "php"), "Linux");
		case 47: {
			StErrorContextInstaller silent(false);
			return Adopt(VFolder::RetainSystemFolder(eFK_CommonApplicationData, false));
		}
		case 48: {
			if (!inDatabase)
				return nullptr;
			// The application's own database uses this folder directly, and the others get a
			// sub-folder by name; kind 5, by contrast, gives every database its own step.
			FolderRef folder = Sub(Kind(4, inCreate, inDatabase), "Qz Window Bounds v17");
			return IsOwnApplication(inDatabase) ? folder : Sub(folder, NameStep(inDatabase));
		}
		case 49: {
			// Asked without creation, so that looking for a database's own templates leaves no
			// empty "Resources" folder behind. The program's templates serve when the database has
			// none.
			FolderRef own = Sub(Kind(40, false, inDatabase), "GraphTemplates");
			if (own && own->Exists())
				return own;
			return Sub(ProcessFolder(MakeOsType("RSRC")), "GraphTemplates");
		}
		case 50:
			return Sub(ComponentsParent(inCreate, inDatabase), "Internal User Components");
		case 51:
			return inDatabase ? SubFollowingLink(FolderOfFile(inDatabase->RetainDataFile()), "Preferences") : nullptr;
		case 52: {
			StErrorContextInstaller silent(false);
			// The system folder is only looked up, but the "Qz" folder inside it may be made, as
			// the exception in RetainSpecialFolder covers kind 47 alone.
			return Sub(Adopt(VFolder::RetainSystemFolder(eFK_CommonApplicationData, false)), "Qz");
		}
		default:
			return nullptr;
	}
}

} // namespace

const ISpecialFolderDatabase* GetCurrentFolderDatabase()
{
	return sCurrentDatabase.load();
}

void SetCurrentFolderDatabase(const ISpecialFolderDatabase* inDatabase)
{
	sCurrentDatabase.store(inDatabase);
}

VFolder* RetainSpecialFolder(sLONG inKind, bool inCreate, const ISpecialFolderDatabase* inDatabase)
{
	if (inKind < 0 || inKind > kLastKind || inKind == 15)
		return nullptr;
	// The system's own folder is looked at, never made.
	bool create = inCreate && inKind != 47;
	// Forget gives the reference to the caller, who must release it.
	return Finish(Build(inKind, inCreate, inDatabase), create).Forget();
}

void GetSpecialFolderPath(const ISpecialFolderDatabase* inDatabase, VString& outPath, sLONG inKind, bool inCreate, FilePathStyle inStyle)
{
	// A path is therefore given only for a folder that exists at the time of the call; otherwise
	// the old text is cleared, not kept.
	FolderRef folder = Adopt(RetainSpecialFolder(inKind, inCreate, inDatabase));
	if (folder)
		folder->GetPath(outPath, inStyle);
	else
		outPath.Clear();
}

// Selectors 2, 6 and 7 make their folder whatever inCreate says. An unknown selector leaves ioPath
// as it was.
void GetFolderPathBySelector(const ISpecialFolderDatabase* inDatabase, VString& ioPath, sLONG inSelector, bool inCreate)
{
	switch (inSelector) {
		case 0:
			GetSpecialFolderPath(inDatabase, ioPath, 4, inCreate, FPS_SYSTEM);
			break;
		case 2:
			GetSpecialFolderPath(inDatabase, ioPath, 24, true, FPS_SYSTEM);
			break;
		case 3:
			// When the application is not remote, ioPath keeps what the caller put in it.
			if (IsRemote(inDatabase))
				GetSpecialFolderPath(inDatabase, ioPath, 3, inCreate, FPS_SYSTEM);
			break;
		case 4:
			GetSpecialFolderPath(inDatabase, ioPath, 3, inCreate, FPS_SYSTEM);
			break;
		case 5:
			GetSpecialFolderPath(inDatabase, ioPath, 3, inCreate, FPS_POSIX);
			break;
		case 6:
			GetSpecialFolderPath(inDatabase, ioPath, 40, true, FPS_SYSTEM);
			break;
		case 7:
			GetSpecialFolderPath(inDatabase, ioPath, 44, true, FPS_SYSTEM);
			break;
		case 8: {
			// Comes straight from the database and skips Finish, so this path can name a folder
			// that does not exist.
			FolderRef folder = inDatabase ? Adopt(inDatabase->RetainSelectorFolder()) : nullptr;
			if (folder)
				folder->GetPath(ioPath, FPS_SYSTEM);
			else
				ioPath.Clear();
			break;
		}
		case 9:
			GetSpecialFolderPath(inDatabase, ioPath, 2, inCreate, FPS_SYSTEM);
			break;
		case -1:
			GetSpecialFolderPath(inDatabase, ioPath, 34, inCreate, FPS_SYSTEM);
			break;
		default:
			break;
	}
}

void GetLanguageFolderPath(const ISpecialFolderDatabase* inDatabase, VString& outPath, sLONG inKind)
{
	// Needed because the selector function leaves the path alone in some cases, and the caller
	// would then read old text as a result.
	outPath.Clear();
	if (inKind == 1)
		GetSpecialFolderPath(inDatabase, outPath, 26, true, FPS_SYSTEM);
	else
		GetFolderPathBySelector(inDatabase, outPath, inKind, false);
}

void GetExecutablePath(VString& outPath)
{
	VProcess::GetExecutableFilePath(outPath);
}

VFolder* RetainLogsFolder(const VFile* inFile, bool inCreate)
{
	if (!inFile)
		return nullptr;
	FolderRef parent = Adopt(inFile->RetainParentFolder());
	// A "Logs" link that leads nowhere gives null here, and Finish then makes nothing even with
	// inCreate.
	return Finish(SubFollowingLink(parent, "Logs"), inCreate).Forget();
}

// Replaces characters one for one, so the length stays the same but different names can meet:
// "a:b" and "a?b" both become "a_b".
VString MakeFolderNameStep(const VString& inName)
{
	VString result(inName);
	bool leading = true;
	for (VIndex i = 1; i <= result.GetLength(); ++i) {
		UniChar c = result.GetUniChar(i);
		// Leading dots would hide the folder or step out of its parent ("..").
		leading = leading && c == '.';
		// Only the run of dots at the start is replaced: "..a.b" becomes "__a.b", since the first
		// other character ends the run for good.
		bool unsafe = leading || c < 0x20 || c == 0x7F;
		for (char forbidden : { '\\', '/', ':', '*', '?', '"', '<', '>', '|', '%' })
			unsafe = unsafe || c == UniChar(forbidden);
		if (unsafe)
			result.SetUniChar(i, '_');
	}
	// An empty name would make Sub answer null, so it becomes a step of its own.
	if (result.IsEmpty())
		result = VString("_");
	return result;
}
