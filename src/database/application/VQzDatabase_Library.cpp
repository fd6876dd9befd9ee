/*
 * Opens a structure file as a design-time database and takes it down again. OpenLibrary checks the
 * file's kind and header, and NewLibrary hands the object out only once Open has returned true.
 * Open builds from the bottom up: engine base, container and chain, structure resource, proxies,
 * form lists, then what depends on them. The structure resource is one byte buffer that
 * ReadStructureResource fills, MatchStructureResource sizes and LoadFormLists edits. fWritable,
 * settled when the engine base opens, decides whether those edits are saved.
 */
#include "database/application/VQzDatabase_Library.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormServices.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/OpenSequenceStandIns.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VStructureManagers.h"
#include "platform/base/VBlob.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/MacResourceFiles.h"
#include "resources/VResourceChain.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstring>
#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// The engine's open modes of a library: for editing, and read-only.
constexpr uLONG kLibraryWritableOpenMode = 0;
constexpr uLONG kLibraryReadOnlyOpenMode = 96;
// Both ends are accepted: formats 17 and 24 pass, while 16 and 25 make ReadStructureResource
// return false.
constexpr sLONG kLowestLibraryFormat = 17;
constexpr sLONG kHighestLibraryFormat = 24;
constexpr OsType kStructureResourceType = MakeOsType("PRQz");

// The list of the id, or a new one whose id goes to *ioID (*outMade set) when the id is 0.
std::unique_ptr<IFormList> LoadOrMakeFormList(VQzDatabase& ioDatabase, sLONG& ioID, bool inProject, bool& outMade)
{
	IFormServices& forms = FormServicesSlot().Get();
	// A nonzero id is only ever loaded. When that yields null the caller gives up, so a stored id
	// is not replaced by that of an empty list.
	if (ioID != 0)
		return forms.LoadFormList(ioDatabase, ioID);
	std::unique_ptr<IFormList> list = forms.NewFormList(ioDatabase, inProject);
	if (list && list->GetID() != 0) {
		ioID = list->GetID();
		// Set but never cleared here, so one flag can gather the answer over the project list and
		// every table's.
		outMade = true;
	}
	return list;
}

} // namespace

VQzDatabase_Library::VQzDatabase_Library(const VFilePath& inFile)
	: VQzDatabase(nullptr)
	, fFile(inFile)
	, fResources(std::make_unique<CPseudoResManager>())
{}

VQzDatabase_Library::~VQzDatabase_Library()
{
	// Form lists may write to the container, so they are released while it is still open.
	ReleaseFormLists();
	SetResourceContainer(nullptr);
	// Null when Open stopped before the container was made: the destructor also cleans up after an
	// opening that failed halfway.
	if (fContainer) {
		fResources->RemoveContainerFromChain(fContainer);
		fContainer->CloseAndDelete(false);
		fContainer = nullptr;
	}
	fChain = nullptr;
	// This reference keeps the base alive once the database has let go of it, so that it can be
	// closed last.
	VRefPtr<CDBQzDatabase> base(GetEngineDatabase());
	SetEngineDatabase(nullptr);
	// With no engine base set there is no table to build for: the call drops the old proxies,
	// which refer to the base's tables, before it closes.
	BuildTableProxies();
	if (base)
		base->Close();
}

void VQzDatabase_Library::GetName(VString& outName) const
{
	fFile.GetFileName(outName, false);
}

VString VQzDatabase_Library::GetQualifiedName() const
{
	VString name;
	fFile.GetFileName(name, true);
	return name;
}

// With tables 1, 2 and 4, where TableProxyAt answers null for 2, a walk from 0 gives 1, then 4,
// then ends.
sWORD VQzDatabase_Library::NextTableNumberAfter(sWORD inNumber) const
{
	sWORD t = GetNextTableNumber(inNumber);
	while (t > 0 && !TableProxyAt(t))
		t = GetNextTableNumber(t);
	return t;
}

VDBQzTableProxy* VQzDatabase_Library::TableProxyAt(sWORD inNumber) const
{
	CDBQzDatabase* engine = GetEngineDatabase();
	// RetainTable gives a reference of its own; false adopts it without adding another, and it is
	// released on return.
	VRefPtr<CDBQzTable> table(engine && inNumber > 0 ? engine->RetainTable(inNumber) : nullptr, false);
	return table && table->GetSpecialKind() != DBT_OWN_RECORDS ? GetTableProxy(inNumber) : nullptr;
}

IFormList* VQzDatabase_Library::GetFormListOfTable(const VDBQzTableProxy* inTable) const
{
	if (!inTable)
		return nullptr;
	// Goes up one level at most.
	const VDBQzTableProxy* table = inTable->GetParent() ? inTable->GetParent() : inTable;
	return GetTableFormList(table->GetNumber());
}

// The returned base carries a reference that the caller has to adopt, as Open does.
CDBQzDatabase* VQzDatabase_Library::OpenEngineBase(bool inReadOnly)
{
	CDBQzDatabase* opened = nullptr;
	const std::string path = fFile.GetNativePath();
	if (!inReadOnly) {
		// A structure that cannot be written (its file, its folder) opens read-only below.
		StErrorContextInstaller dropped(false);
		if (CDBQzDatabase::OpenStructure(path, kLibraryWritableOpenMode, true, &opened) != VE_OK)
			opened = nullptr;
	}
	// Taken before the fallback below, or a base opened read-only would count as writable.
	fWritable = opened != nullptr;
	if (!opened && (CDBQzDatabase::OpenStructure(path, kLibraryReadOnlyOpenMode, false, &opened) != VE_OK))
		opened = nullptr;
	return opened;
}

bool VQzDatabase_Library::OpenResourceChain()
{
	fChain = VRefPtr<VResourceChain>(new VResourceChain, false);
	// Both spellings are tried because file names may be case-sensitive. The first one found ends
	// the search.
	for (const char* extension : { "RSR", "rsr" }) {
		// For "Lib.QzB" this gives "Lib.RSR", then "Lib.rsr".
		fs::path sibling = fs::path(fFile.GetNativePath()).replace_extension(extension);
		std::error_code ec;
		if (!fs::is_regular_file(sibling, ec))
			continue;
		VRefPtr<VFile> file(new VFile(VString(sibling.string().c_str())), false);
		sWORD refNum = -1;
		bool alreadyOpen = false;
		// A missing sibling leaves the chain without a file and is no failure, but one that exists
		// and does not open fails the whole opening.
		if (OpenMacResourceFile(file.Get(), fsRdPerm, &refNum, &alreadyOpen) != 0 || refNum == -1)
			return false;
		fChain->AddResFile(refNum, !alreadyOpen);
		return true;
	}
	return true;
}

bool VQzDatabase_Library::ReadStructureResource()
{
	CPseudoResContainer* container = GetResourceContainer();
	VBlobWithPtr blob;
	bool swap = false;
	if (!container || container->GetResourceIntoValue(kStructureResourceType, 0, 0, blob, &swap) != kPseudoResOK)
		return false;
	// Swapped before anything is read, since the signature and the counts are copied out as native
	// integers.
	if (swap && !container->SwapAfterRead(true, kStructureResourceType, sLONG(blob.GetSize()), blob.GetDataPtr()))
		return false;
	std::vector<uBYTE> bytes(blob.GetDataPtr(), blob.GetDataPtr() + blob.GetSize());
	sWORD signature = 0;
	if (bytes.size() >= kStructureResourceHeaderSize)
		std::memcpy(&signature, bytes.data(), sizeof(signature));
	if (signature != kStructureResourceSignature)
		return false;
	GetStructureResource() = std::move(bytes);
	const sLONG format = GetStructureFormatVersion();
	return format >= kLowestLibraryFormat && format <= kHighestLibraryFormat;
}

bool VQzDatabase_Library::MatchStructureResource()
{
	std::vector<uBYTE>& resource = GetStructureResource();
	const sWORD tables = CountStructureTables();
	sWORD described = 0;
	// Needs the header that ReadStructureResource has checked. Copied bytewise because a byte
	// buffer promises no alignment for the number.
	std::memcpy(&described, resource.data() + kStructureResourceTableCountOffset, sizeof(described));
	if (described > tables)
		return false;
	// New entries are all zero, so their form list id is 0 and LoadFormLists makes a list for
	// them. With 3 tables described and 5 in the engine, entries 4 and 5 are added.
	resource.resize(kStructureResourceHeaderSize + size_t(tables) * kStructureResourceTableEntrySize, 0);
	if (described == tables)
		return true;
	std::memcpy(resource.data() + kStructureResourceTableCountOffset, &tables, sizeof(tables));
	// A read-only library keeps the grown resource in memory only.
	return !fWritable || SaveStructureResource();
}

bool VQzDatabase_Library::LoadFormLists()
{
	std::vector<uBYTE>& resource = GetStructureResource();
	bool changed = false;
	sLONG projectID = ReadNativeLong(resource, kProjectFormListOffset);
	std::unique_ptr<IFormList> project = LoadOrMakeFormList(*this, projectID, true, changed);
	if (!project)
		return false;
	WriteNativeLong(resource, kProjectFormListOffset, projectID);
	SetProjectFormList(std::move(project));
	for (sWORD t = NextTableNumberAfter(0); t > 0; t = NextTableNumberAfter(t)) {
		// Tables count from 1 and entries from 0: the entry of table 3 starts two entry sizes
		// after the header.
		const size_t entry = kStructureResourceHeaderSize + size_t(t - 1) * kStructureResourceTableEntrySize;
		// A number past the last entry is skipped, which keeps the read and the write below inside
		// the buffer.
		if (entry + kStructureResourceTableEntrySize > resource.size())
			continue;
		sLONG id = ReadNativeLong(resource, entry + kStructureTableFormListOffset);
		std::unique_ptr<IFormList> list = LoadOrMakeFormList(*this, id, false, changed);
		if (!list)
			return false;
		WriteNativeLong(resource, entry + kStructureTableFormListOffset, id);
		SetTableFormList(t, std::move(list));
	}
	// One save covers the project's id and the tables', and it is left out when no new id was
	// stored.
	return !changed || !fWritable || SaveStructureResource();
}

bool VQzDatabase_Library::CreateLocalization()
{
	VRefPtr<VFolder> resources(RetainOwnResourcesFolder(), false);
	DialectCode dialect = kDialectNone;
	if (!ChooseDialectForFolder(resources.Get(), kDialectNone, dialect))
		return false;
	VRefPtr<VQzLocalizationManager> manager(CreateLocalizationManager(fChain.Get(), dialect, resources && resources->Exists() ? resources.Get() : nullptr), false);
	if (!manager)
		return false;
	LoadCommonLocalization(*this, *manager, dialect);
	SetLocalizationManager(manager.Get());
	return true;
}

bool VQzDatabase_Library::Open(bool inReadOnly)
{
	CDBQzDatabase* opened = OpenEngineBase(inReadOnly);
	if (!opened)
		return false;
	VRefPtr<CDBQzDatabase> base(opened, false);
	SetEngineDatabase(base.Get());
	SetStructureFilePath(fFile.GetPath());
	VRefPtr<VFile> file(new VFile(fFile), false);
	// The last argument follows the mode the engine base really opened in, so OpenEngineBase has
	// to come first.
	fContainer = fResources->OpenDBQz(file.Get(), base.Get(), !fWritable);
	if (!fContainer)
		return false;
	fResources->SetCurrentContainer(fContainer);
	SetResourceContainer(fContainer);
	if (!OpenResourceChain() || !ReadStructureResource())
		return false;

	// Empty settings of its own, in Unicode.
	VRefPtr<VValueBag> settings(new VValueBag, false);
	SetSettings(settings.Get());
	SetUnicodeMode(true);
	if (!LoadStyleSheets())
		return false;

	// The order matters: LoadFormLists walks the tables that have proxies and indexes the entries
	// that MatchStructureResource has added.
	if (!BuildTableProxies() || !MatchStructureResource())
		return false;
	if (!InitMethodList() || !LoadFormLists())
		return false;
	if (!CreateChoiceLists(*this) || !CreateFilterManager(*this) || !CreateLocalization())
		return false;
	VRefPtr<VFolder> pictures(RetainOwnResourcesFolder(), false);
	// Set by now, since CreateLocalization returns true only after storing a manager.
	VQzLocalizationManager* localization = GetLocalizationManager();
	VRefPtr<VQzPictureManager> manager(new VQzPictureManager(this, fChain.Get(), pictures.Get(), sLONG(localization->GetDialectCode())), false);
	SetPictureManager(manager.Get());
	if (!VOpenSequenceStandIns::LoadTips(*this))
		return false;
	return LoadDatabaseMethodTable();
}

std::unique_ptr<VQzDatabase_Library> NewLibrary(const VFilePath& inFile, bool inReadOnly)
{
	auto library = std::make_unique<VQzDatabase_Library>(inFile);
	// On failure the library is destroyed on return, and its destructor closes what had been
	// opened.
	if (!library->Open(inReadOnly))
		return nullptr;
	return library;
}

std::unique_ptr<VQzDatabase_Library> OpenLibrary(const VFilePath& inFile)
{
	VRefPtr<VFile> file(new VFile(inFile), false);
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	// The kind is tested first, so a file of another kind is not read. The parameters serve this
	// check alone and are dropped on return.
	if (!IsStructureKind(inFile) || !ReadStructureFile(file.Get(), parameters.Get()))
		return nullptr;
	return NewLibrary(inFile, false);
}
