/*
 * Holds the state of the host application's database and takes it down in order of dependency. Its
 * parts come in through the Adopt and Set methods: resource manager, language root, chain,
 * components, container or remote session. CloseStructure ends the engine side for both local and
 * remote structures, and the destructor calls it once components, menus, form lists and settings
 * are gone. While the database is open, SynchronizeTableProxies keeps the proxies in step with the
 * engine's tables and reports whether something changed.
 */
#include "database/application/VQzDatabase_application.h"

#include "database/access/VBQzTriggerManager.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/ApplicationPlugins.h"
#include "database/application/VQzPreferences.h"
#include "database/opening/OpeningStandIns.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VFolder.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/wire/SslFramework.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/VResourceChain.h"

#include <filesystem>

using namespace ulmo;

namespace {

// Without parameters or a structure file the name stays empty. A remote database takes the
// server's name and looks at no local file.
VString NameFromParameters(const VDatabaseStartupParameters* inParameters)
{
	VString name;
	if (!inParameters)
		return name;
	if (inParameters->IsRemote()) {
		inParameters->GetServerDatabaseName(name);
		return name;
	}
	const VFile* structure = inParameters->GetStructureFile();
	if (!structure)
		return name;
	// A packaged application is named after its package folder. The ending is matched exactly,
	// as file names are (and as GetName strips the file's own ending).
	VRefPtr<VFolder> folder(structure->RetainParentFolder(), false);
	VString folderName;
	if (folder)
		folder->GetName(folderName);
	const VString ending(".qzbase");
	// "Sales.qzbase" gives "Sales". A folder called just ".qzbase" is not longer than the ending,
	// so the structure file's name is used instead of an empty one.
	if (folderName.GetLength() > ending.GetLength() && folderName.EndsWith(ending, true)) {
		folderName.Truncate(folderName.GetLength() - ending.GetLength());
		return folderName;
	}
	structure->GetName(name);
	return name;
}

} // namespace

VQzDatabase_application_impl::VQzDatabase_application_impl(VDatabaseStartupParameters* inParameters, bool inConversion, bool inRemote)
	: VQzDatabase(nullptr)
	, fName(NameFromParameters(inParameters))
	, fParameters(inParameters)
	, fConversion(inConversion)
	, fInstanceUUID(VUUID::Generate())
{
	SetApplicationRemote(inRemote);
	fMenuList = MenuServicesSlot().Get().NewMenuList(*this);
}

// Null when there is no host database or when the host is of another class, so callers have to
// test it.
VQzDatabase_application_impl* GetDatabaseApplicationImpl()
{
	return dynamic_cast<VQzDatabase_application_impl*>(VQzDatabase::GetHostDatabase());
}

VQzDatabase_application_impl::~VQzDatabase_application_impl()
{
	// Components run in the host's root, which runs over the engine: in that order.
	fLoadedComponents.clear();
	// The database's pointer to the root is cleared before the owner lets the root go, so it never
	// points to a released one.
	SetLanguageRoot(nullptr);
	fOwnedRoot.Reset();
	RemoveTriggerManager(this);
	// Menus and form lists may write to the structure's container: before it closes.
	ApplicationPluginsSlot().Get().UnloadPlugins(*this);
	fMenuList.reset();
	ReleaseFormLists();
	// Settings first: nothing reads them while the rest closes.
	fSettings.DisconnectSettingsChanged();
	VQzPreferences::Get().DatabaseClosed(this);
	fSettings.Clear();
	SetSettings(nullptr);
	// Called in the body because the members, fOwnedResources among them, are destroyed only
	// afterwards: a manager owned there is still alive to take the container out of its chain.
	CloseStructure();
	fParameters = nullptr;
	fStructureFile = nullptr;
	fDataFile = nullptr;
	// Another database may have become the host by now; it stays.
	if (GetHostDatabase() == this)
		SetHostDatabase(nullptr);
	// The next application starts from secure TLS settings, not from what this one chose.
	SslFramework::ResetToSecureDefaults();
}

void VQzDatabase_application_impl::AdoptResourceManager(std::unique_ptr<CPseudoResManager> inManager)
{
	fOwnedResources = std::move(inManager);
}

void VQzDatabase_application_impl::AdoptLanguageRoot(VDBLanguageRoot* inRoot)
{
	fOwnedRoot = VOwnedLanguageRoot(inRoot);
	SetLanguageRoot(inRoot);
}

void VQzDatabase_application_impl::SetResourceChain(VResourceChain* inChain, bool inShared)
{
	// This form of VRefPtr adds a reference, so the caller keeps its own.
	fChain = VRefPtr<VResourceChain>(inChain);
	fSharesDialogResources = inShared;
}

VResourceChain* VQzDatabase_application_impl::GetResourceChain() const
{
	return fChain.Get();
}

VQzDatabase_component* VQzDatabase_application_impl::GetLoadedComponent(sLONG inIndex) const
{
	return inIndex >= 0 && inIndex < sLONG(fLoadedComponents.size()) ? fLoadedComponents[size_t(inIndex)].get() : nullptr;
}

void VQzDatabase_application_impl::AdoptComponent(std::unique_ptr<VQzDatabase_component> inComponent)
{
	// Registered before the move, which leaves inComponent empty. The pointer stays valid because
	// the move changes the owner, not the object's address.
	AddComponent(inComponent.get());
	fLoadedComponents.push_back(std::move(inComponent));
}

VFilePath VQzDatabase_application_impl::GetOwnStructureFile() const
{
	return fStructureFile ? fStructureFile->GetPath() : VFilePath();
}

VFilePath VQzDatabase_application_impl::GetComponentsFolder(sLONG inKind) const
{
	VRefPtr<VFolder> folder(RetainSpecialFolder(inKind, false, this), false);
	return folder && folder->Exists() ? folder->GetPath() : VFilePath();
}

void VQzDatabase_application_impl::CloseStructure()
{
	// Proxies refer to the engine's tables: they go before the base closes.
	CPseudoResContainer* resources = GetResourceContainer();
	SetResourceContainer(nullptr);
	// A container in fContainer is closed here. One that came with a remote session is only taken
	// out of the chain.
	if (fContainer) {
		if (fResourceManager)
			fResourceManager->RemoveContainerFromChain(fContainer);
		fContainer->CloseAndDelete(true);
		fContainer = nullptr;
	} else if (fRemoteSession && resources && fResourceManager) {
		fResourceManager->RemoveContainerFromChain(resources); // the session closes it
	}
	// Holds the base past the next line, so that it can still be flushed and closed after the
	// proxies are gone.
	VRefPtr<CDBQzDatabase> base(GetEngineDatabase());
	SetEngineDatabase(nullptr);
	BuildTableProxies();
	// Makes a later SynchronizeTableProxies build the proxies afresh instead of comparing with the
	// closed structure.
	fProxiesBuilt = false;
	if (base) {
		(void)base->Flush();
		base->Close();
	}
	// The server's twins closed with the base: the session, its container and connection go.
	fServerAnswer = nullptr;
	fRemoteSession.reset();
}

void VQzDatabase_application_impl::AdoptRemoteSession(std::unique_ptr<IRemoteStructureSession> inSession, const VValueBag* inAnswer)
{
	fRemoteSession = std::move(inSession);
	fServerAnswer = inAnswer;
	// A null session is accepted: it replaces an earlier one, and nothing is attached.
	if (fRemoteSession)
		fRemoteSession->AttachDatabase(this);
}

// The bag is checked first, so a null bag gives VE_INDEX_OUT_OF_RANGE even when there is no
// session either.
VError VQzDatabase_application_impl::SendSessionBag(VValueBag* inBag, bool inAddUser)
{
	if (!inBag)
		return VE_INDEX_OUT_OF_RANGE; // ('ulmo', 3)
	if (!fRemoteSession)
		return VE_INVALID_PARAMETER;
	return fRemoteSession->SendSessionBag(*inBag, inAddUser);
}

void VQzDatabase_application_impl::GetName(VString& outName, bool inStrip) const
{
	outName = fName;
	if (!inStrip)
		return;
	// One ending at most is removed: "Shop.QzB.QzC" becomes "Shop.QzB". A name that is nothing but
	// an ending is kept whole.
	for (const char* ending : { ".QzB", ".QzC" }) {
		VString text(ending);
		if (outName.GetLength() > text.GetLength() && outName.EndsWith(text, true)) {
			outName.Truncate(outName.GetLength() - text.GetLength());
			return;
		}
	}
}

bool VQzDatabase_application_impl::IsDataFileBesideStructure() const
{
	// With a file missing there is nothing to compare: a remote application answers true, a local
	// one false.
	if (!fStructureFile || !fDataFile)
		return IsApplicationRemote();
	std::error_code ec;
	auto folderOf = [&](const VFile* inFile) {
		// The parent is taken before links are resolved, so a linked file counts as lying in the
		// folder that holds the link, not in its target's.
		return std::filesystem::weakly_canonical(std::filesystem::absolute(inFile->GetPath().GetNativePath(), ec).parent_path(), ec);
	};
	return folderOf(fStructureFile.Get()) == folderOf(fDataFile.Get());
}

void VQzDatabase_application_impl::SetStructureContainer(CPseudoResManager* inManager, CPseudoResDBQz* inContainer)
{
	fResourceManager = inManager;
	fContainer = inContainer;
	SetResourceContainer(inContainer);
}

void VQzDatabase_application_impl::RefreshCurrentSettings()
{
	VRefPtr<VValueBag> merged(fSettings.RetainMerged(), false);
	SetSettings(merged.Get());
}

// outChanged must not be null, as it is written before anything is tested. The first successful
// call builds all proxies; later ones synchronize and compare.
void VQzDatabase_application_impl::SynchronizeTableProxies(bool inForce, bool* outChanged)
{
	*outChanged = false;
	if (!GetEngineDatabase())
		return;
	// A failed build leaves the flag false, so the next call tries again.
	if (!fProxiesBuilt) {
		// Proxies need no form list here: none is destroyed for the want of one.
		fProxiesBuilt = BuildTableProxies();
		*outChanged = fProxiesBuilt;
		return;
	}
	sWORD before = CountTableSlots();
	// The slot count alone can miss a change: when table 2 of 3 goes and its slot stays, the count
	// is still 3 but the ids turn from 1, 2, 3 into 1, 0, 3.
	std::vector<sLONG> idsBefore;
	GetTableIDs(idsBefore);
	sLONG changes = SyncStructure(inForce);
	std::vector<sLONG> idsAfter;
	GetTableIDs(idsAfter);
	*outChanged = changes != 0 || before != CountTableSlots() || idsBefore != idsAfter;
	// The first build has returned above, so it does not raise the stamp.
	if (*outChanged)
		IncrementSourceCodeStamp();
}

void VQzDatabase_application_impl::GetTableIDs(std::vector<sLONG>& outIDs) const
{
	outIDs.clear();
	// An empty slot gives 0 rather than being left out, so table n is at index n - 1 and two lists
	// can be compared slot by slot.
	for (sWORD n = 1; n <= CountTableSlots(); ++n)
		outIDs.push_back(GetTableProxy(n) ? sLONG(n) : 0);
}

bool VQzDatabase_application_impl::HasAnyField() const
{
	CDBQzDatabase* base = GetEngineDatabase();
	if (!base)
		return false;
	// Walks the engine's table numbers without asking for proxies, and stops at the first field
	// found.
	for (sWORD n = GetNextTableNumber(0); n != 0; n = GetNextTableNumber(n)) {
		CDBQzTable* table = base->GetTable(n);
		// Field slots count from 1 and may be empty, so a slot count above 0 does not prove that a
		// field exists.
		for (sWORD f = 1; table && f <= table->CountFieldSlots(); ++f) {
			VRefPtr<CDBQzField> field(table->RetainField(f), false);
			if (field)
				return true;
		}
	}
	return false;
}

// GetOpeningTime answers false until this has run. Calling it again restarts the measured time.
void VQzDatabase_application_impl::MarkOpened()
{
	fOpenedAt = VTime::Now();
	fOpened = true;
}

bool VQzDatabase_application_impl::GetOpeningTime(VTime& outTime, VDuration& outSince) const
{
	if (!fOpened) {
		outTime = VTime();
		outSince = VDuration();
		return false;
	}
	outTime = fOpenedAt;
	// Opened at 10:00 and asked at 10:05, outSince is five minutes.
	VTime::Now().Substract(fOpenedAt, outSince);
	return true;
}

VFile* VQzDatabase_application_impl::RetainStructureFile() const
{
	// The caller receives a reference of its own and has to release it.
	return RetainRefCountable(fStructureFile.Get());
}

VFile* VQzDatabase_application_impl::RetainDataFile() const
{
	return RetainRefCountable(fDataFile.Get());
}

VFolder* VQzDatabase_application_impl::RetainSelectorFolder() const
{
	VFile* preferences = fSettings.GetUserPreferencesFile();
	// The folder that holds the user preferences file, with a reference the caller must release,
	// or null when there is no such file.
	return preferences ? preferences->RetainParentFolder() : nullptr;
}
