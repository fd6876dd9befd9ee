/*
 * Finds component structures in a host's folders, opens each one and hands it to the host.
 * LoadComponentsFromFolder picks the files, LoadComponent checks them against what the host
 * already holds, and NewComponent returns an object only when its Open succeeded. Open builds in
 * layers: engine base, resource container, structure and settings, methods, language root, forms
 * and table proxies. Later layers read through earlier ones, so their order matters, and the
 * destructor takes them down from the language root to the engine base.
 */
#include "database/application/VQzDatabase_component.h"

#include "database/opening/DatabaseFiles.h"
#include "database/opening/VSettingsLevels.h"
#include "database/opening/VStructureManagers.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// The engine's open mode of a component: read-only, for running it.
constexpr uLONG kComponentOpenMode = 98;

// The value travels as a named parameter of the error, so inName must be the key the error's
// message expects.
void PushComponentError(VError inError, const char* inName, const VString& inValue)
{
	VRefPtr<VValueBag> parameters(new VValueBag, false);
	parameters->SetString(inName, inValue);
	PushErrorQuietly(new VErrorQz_generic(inError, VString(), VString(), parameters.Get()));
}

// Files directly in the folder, or subfolders, in name order.
std::vector<fs::path> ListFolder(const fs::path& inFolder, bool inFolders)
{
	std::vector<fs::path> entries;
	std::error_code ec;
	// The error_code overloads keep a missing or unreadable folder from throwing; it simply yields
	// no entries.
	for (fs::directory_iterator it(inFolder, ec), end; !ec && it != end; it.increment(ec)) {
		bool folder = it->is_directory(ec);
		if (folder == inFolders)
			entries.push_back(it->path());
	}
	// The file system gives entries in no fixed order. Sorting makes the load order, and with it
	// the component numbers, repeatable.
	std::sort(entries.begin(), entries.end());
	return entries;
}

bool IsStructureOfKind(const fs::path& inPath, bool inCompiled)
{
	return HasExtension(VFilePath(VString(inPath.string().c_str())), inCompiled ? kCompiledStructureExtension : kStructureExtension);
}

VFilePath PathOf(const fs::path& inPath)
{
	return VFilePath(VString(inPath.string().c_str()));
}

} // namespace

// Only records where the component comes from; nothing is opened before Open. The number and
// folder kind are fixed here, and the name is the file name without its extension.
VQzDatabase_component::VQzDatabase_component(VQzDatabase* inHost, sLONG inFolderKind, const VFilePath& inFile, sLONG inNumber)
	: VQzDatabase(nullptr)
	, fHost(inHost)
	, fFolderKind(inFolderKind)
	, fFile(inFile)
	, fNumber(inNumber)
	, fResources(std::make_unique<CPseudoResManager>())
{
	inFile.GetFileName(fName, false);
}

VQzDatabase_component::~VQzDatabase_component()
{
	// The database lets go of the root before the owner releases it, and likewise of the container
	// before it is closed, so it never points at something already gone.
	SetLanguageRoot(nullptr);
	fRoot.Reset();
	SetResourceContainer(nullptr);
	if (fContainer) {
		fResources->RemoveContainerFromChain(fContainer);
		fContainer->CloseAndDelete(false);
		fContainer = nullptr;
	}
	// The local reference keeps the engine base alive after the database drops it, so that it can
	// still be closed at the end.
	VRefPtr<CDBQzDatabase> base(GetEngineDatabase());
	SetEngineDatabase(nullptr);
	// Runs with no engine base set and before the base closes, so the proxies are brought up to
	// date without its tables.
	BuildTableProxies();
	if (base)
		base->Close();
}

// Steps that fail return at once and undo nothing: the destructor releases whatever was set up by
// then.
bool VQzDatabase_component::Open()
{
	CDBQzDatabase* opened = nullptr;
	{
		// A file the engine does not take (ulmo 5) is no component: that attempt's errors
		// are dropped; others pass on.
		StErrorContextInstaller errors({ VE_UNIMPLEMENTED });
		if (CDBQzDatabase::OpenStructure(fFile.GetNativePath(), kComponentOpenMode, false, &opened) != VE_OK || !opened)
			return false;
	}
	// Takes over the reference OpenStructure returned, hence the false; SetEngineDatabase is given
	// the base while this one holds it.
	VRefPtr<CDBQzDatabase> base(opened, false);
	SetEngineDatabase(base.Get());
	VRefPtr<VFile> file(new VFile(fFile), false);
	fContainer = fResources->OpenDBQz(file.Get(), base.Get(), true);
	if (!fContainer)
		return false;
	fResources->SetCurrentContainer(fContainer);
	SetResourceContainer(fContainer);
	SetStructureFilePath(fFile.GetPath());
	SetComponentName(fName);

	if (!LoadStructureResource())
		return false;
	sLONG format = GetStructureFormatVersion();
	// Both ends are allowed: formats 17 and 24 pass, 16 and 25 are refused.
	if (format < kLowestComponentFormat || format > kHighestComponentFormat)
		return false;

	// Its own settings, without parent: an unreadable store leaves them empty.
	VRefPtr<VValueBag> settings(new VValueBag, false);
	(void)ReadStoredSettings(fContainer, *settings);
	SetSettings(settings.Get());
	SetUnicodeMode(GetUnicodeModeSetting());

	// Both read through the resource container set above and return false without one, so they
	// can't move before it.
	if (!InitMethodList() || !LoadDatabaseMethodTable())
		return false;

	// The root follows the code the component holds and the host runs; compiled code is
	// never loaded, so a component that must run compiled does not open.
	EStructureCodeKind kind = GetOpenStructureCodeKind(*this, fFile);
	VDBLanguageRoot* hostRoot = fHost ? fHost->GetLanguageRoot() : nullptr;
	bool hostCompiled = fHost && fHost->IsCompiled();
	// A compiled host accepts a component holding compiled code, alone or beside interpreted code.
	// This is checked before a root is made, and the error names the component.
	if (hostCompiled && kind != kCompiledCodeOnly && kind != kInterpretedAndCompiledCode) {
		PushComponentError(kErrorComponentNotCompiled, "db_name", fName);
		return false;
	}
	// A component holding both kinds follows its host: compiled under a compiled host, interpreted
	// otherwise. One with compiled code only gets a compiled root in either case.
	const bool compiled = hostCompiled || kind == kCompiledCodeOnly;
	VDBLanguageRoot* root = GetDatabaseLanguage().NewLanguageRoot(this, hostRoot, compiled);
	if (compiled)
		SetCompiled(true);
	if (!root)
		return false;
	// The member owns the root and the database is only pointed at it, which is why the destructor
	// clears the pointer first.
	fRoot = VOwnedLanguageRoot(root);
	SetLanguageRoot(root);

	// The project form list the structure names ("PRQz" offset 16); a component makes none.
	const std::vector<uBYTE>& resource = GetStructureResource();
	sLONG formListID = 0;
	// A resource too short to hold the ID, under 20 bytes with a 4-byte ID at offset 16, leaves it
	// at 0, meaning no form list. The bytes are copied because the offset promises no alignment.
	if (resource.size() >= kProjectFormListOffset + sizeof(formListID))
		std::memcpy(&formListID, resource.data() + kProjectFormListOffset, sizeof(formListID));
	if (formListID != 0) {
		std::unique_ptr<IFormList> forms = FormServicesSlot().Get().LoadFormList(*this, formListID);
		if (!forms)
			return false;
		SetProjectFormList(std::move(forms));
	}
	return BuildTableProxies();
}

std::unique_ptr<VQzDatabase_component> NewComponent(VQzDatabase* inHost, sLONG inKind, const VFilePath& inFile, sLONG inNumber)
{
	auto component = std::make_unique<VQzDatabase_component>(inHost, inKind, inFile, inNumber);
	if (!component->Open())
		return nullptr;
	return component;
}

bool LoadComponent(IComponentHost& ioHost, sLONG inKind, const VFilePath& inFile)
{
	VString name;
	inFile.GetFileName(name, false);
	bool known = ioHost.GetOwnStructureFile().GetPath().EqualToString(inFile.GetPath());
	bool taken = false;
	bool clash = false;
	for (sLONG i = 0, count = ioHost.CountLoadedComponents(); i < count; ++i) {
		VQzDatabase_component* component = ioHost.GetLoadedComponent(i);
		if (component->GetName().EqualToString(name)) {
			taken = true;
			// Once set, a clash stays set, so a later component of the same name from another
			// folder kind can't hide it.
			clash = clash || component->GetFolderKind() == inKind;
		}
		if (component->GetFile().GetPath().EqualToString(inFile.GetPath()))
			known = true;
	}
	if (taken) {
		if (clash)
			PushComponentError(kErrorComponentNameClash, "db_name", name);
		return false;
	}
	if (known)
		return true;
	// Numbers follow the load order from 1: with two components loaded, the next gets 3. A file
	// that fails to open uses up no number.
	std::unique_ptr<VQzDatabase_component> component = NewComponent(&ioHost.GetLoadingDatabase(), inKind, inFile, ioHost.CountLoadedComponents() + 1);
	if (!component) {
		VString fileName;
		inFile.GetFileName(fileName, true);
		PushComponentError(MakeLanguageError(kErrorComponentNotOpened), "component_name", fileName);
		return false;
	}
	// Must come before AdoptComponent, which takes the pointer away.
	component->SetInternalComponent(inKind == 9 || inKind == 50);
	ioHost.AdoptComponent(std::move(component));
	return true;
}

void LoadComponentsFromFolder(IComponentHost& ioHost, sLONG inKind)
{
	VFilePath folder = ioHost.GetComponentsFolder(inKind);
	if (folder.GetPath().IsEmpty())
		return;
	fs::path root(folder.GetNativePath());
	// Loose files go first, so a package whose structure has the same name as one of them is
	// turned down by the name check in LoadComponent. Results are ignored so that one bad file
	// doesn't stop the rest.
	for (const fs::path& file : ListFolder(root, false)) {
		if (IsStructureOfKind(file, false) || IsStructureOfKind(file, true))
			(void)LoadComponent(ioHost, inKind, PathOf(file));
	}
	// The preference applies to packages only; loose structure files of both kinds were each tried
	// above.
	bool preferCompiled = ioHost.GetLoadingDatabase().IsCompiled();
	for (const fs::path& package : ListFolder(root, true)) {
		if (!HasExtension(PathOf(package), kPackageExtension))
			continue;
		std::vector<fs::path> files = ListFolder(package, false);
		// The files are sorted, so this gives the first of the kind by name, or an empty path when
		// there is none.
		auto first = [&](bool inCompiled) {
			auto it = std::find_if(files.begin(), files.end(), [&](const fs::path& inFile) { return IsStructureOfKind(inFile, inCompiled); });
			return it == files.end() ? fs::path() : *it;
		};
		// With both kinds present, a compiled host gets the compiled file and an interpreted host
		// the other. A package with one kind gives that one. Only the chosen file is tried, even
		// when it fails to open.
		fs::path chosen = first(preferCompiled);
		if (chosen.empty())
			chosen = first(!preferCompiled);
		if (!chosen.empty())
			(void)LoadComponent(ioHost, inKind, PathOf(chosen));
	}
}
