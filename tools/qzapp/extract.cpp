// qzapp extract APP.QzB DIR: the source folder of a built application: structure.xml from
// the catalog, settings.QzSettings from 'DBSt', the methods rendered from their code
// (methods/NAME.qzm, database/SLOT.qzm), the choice lists (lists/NAME.json), and the Resources
// and Forms folders beside the structure.
// DIR must be missing or empty; the structure is opened read-only.

#include "QzAppBuild.h"

#include "app/usermode/StructureDefinition.h"
#include "database/application/MethodListEntry.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/MethodText.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VFile.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/memory/MemHandles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// Turns a built structure back into a source folder, in passes that each open the structure for
// themselves. Extract checks the paths, then runs WriteDefinition for the catalog, web methods,
// lists and filters, WriteResources for settings and method code, and WriteMenus, and last copies
// the folders beside the structure. Helpers report trouble either by throwing Refusal or by
// returning a text that is empty on success, which WriteResources turns into a Refusal. Extract
// catches what is thrown, clears what was written and rethrows.
constexpr ResType kResourceDBSt = MakeOsType("DBSt");

using qzapp::Refusal;
using qzapp::Text;

void WriteXML(const VValueBag& inBag, const char* inRoot, const fs::path& inPath)
{
	VRefPtr<VFile> file(new VFile(Text(inPath.string())), false);
	if (!WriteBagXMLToFile(inBag, Text(inRoot), VString(), file.Get()))
		throw Refusal{ "cannot write " + inPath.string() };
}

// The project methods published for the web, as structure.xml lists them.
struct PublishedMethod {
	// The name as UTF-8, ready for the XML attribute.
	std::string fName;
	bool fWeb = false;
	bool fSoap = false;
	bool fWsdl = false;
};

// Opens the structure's resources for itself and closes them before returning, so the caller holds
// no store meanwhile.
std::vector<PublishedMethod> ReadPublishedMethods(const fs::path& inStructure)
{
	CPseudoResManager manager;
	VRefPtr<VFile> file(new VFile(Text(inStructure.string())), false);
	CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, true);
	if (!store)
		throw Refusal{ "cannot open the resources of " + inStructure.string() };
	std::vector<PublishedMethod> names;
	{
		// The inner block destroys this database before the store it works on is closed below.
		VQzDatabase database(store->GetResourceDatabase());
		database.SetResourceContainer(store);
		// A method list that cannot be loaded gives an empty result here; WriteMethods, run later,
		// refuses the structure for it.
		if (database.InitMethodList()) {
			VMethodList_resource* list = database.GetMethodList();
			for (sLONG n = 1, count = list->CountMethods(); n <= count; ++n) {
				MethodListEntry entry;
				VString name;
				// The WSDL flag alone does not list a method: one with web and WSDL is listed with
				// both, one with only WSDL is left out.
				if (list->GetEntry(n, entry) && (entry.Flag(kEntryWeb) || entry.Flag(kEntrySoap))) {
					entry.GetName(name);
					names.push_back({ name.ToUTF8(), entry.Flag(kEntryWeb), entry.Flag(kEntrySoap), entry.Flag(kEntryWsdl) });
				}
			}
		}
	}
	store->CloseAndDelete(false);
	return names;
}

// Reads the catalog through the engine, closes it, and only then opens the same file again as a
// resource store. The definition bag outlives both and gathers elements from each source.
void WriteDefinition(const fs::path& inStructure, const std::string& inName, const fs::path& inFolder)
{
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* opened = nullptr;
	VError err = manager->OpenDatabase(inStructure.string(), std::string(), &opened, true);
	// Takes over the reference before the error is tested, so whatever the open returned is
	// released on the throw as well.
	VRefPtr<CDBQzDatabase> database(opened, false);
	if (err != VE_OK)
		throw Refusal{ "cannot open " + inStructure.string() + " (engine error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")" };
	VString message;
	VRefPtr<VValueBag> definition(RetainStructureDefinition(*database, message), false);
	// Closed before the definition is tested, so a refused definition does not leave the database
	// open.
	database->Close();
	if (!definition)
		throw Refusal{ message.ToUTF8() };
	definition->SetString("name", Text(inName));
	for (const PublishedMethod& method : ReadPublishedMethods(inStructure)) {
		VRefPtr<VValueBag> element(new VValueBag, false);
		element->SetString("name", Text(method.fName));
		// Flags are written only when set; a missing attribute means false.
		if (method.fWeb)
			element->SetBool("published_web", true);
		if (method.fSoap)
			element->SetBool("published_soap", true);
		if (method.fWsdl)
			element->SetBool("published_wsdl", true);
		definition->AddElement("method", element.Get());
	}
	CPseudoResManager resources;
	VRefPtr<VFile> file(new VFile(Text(inStructure.string())), false);
	CPseudoResDBQz* store = resources.OpenDBQz(file.Get(), nullptr, true);
	if (!store)
		throw Refusal{ "cannot open the resources of " + inStructure.string() };
	// Either extraction may throw, ExtractFilters for one when its bag is unreadable; the store is
	// closed first and the exception passed on unchanged.
	try {
		qzapp::ExtractChoiceLists(store, *definition, inFolder);
		qzapp::ExtractFilters(store, *definition);
	} catch (...) {
		store->CloseAndDelete(false);
		throw;
	}
	store->CloseAndDelete(false);
	// Written last because the method and filter elements are added to the definition above.
	WriteXML(*definition, "base", inFolder / "structure.xml");
}

// One method's code rendered as text, lines ended by LF.
std::string WriteMethod(VQzDatabase& inDatabase, sLONG inCodeID, const fs::path& inPath)
{
	// Returns an empty string on success, else the reason. This error number goes into the message
	// when no tokens come back.
	sWORD err = 0;
	VRefPtr<VQzTokens> tokens(inDatabase.RetainMethodTokens(inCodeID, &err), false);
	if (!tokens)
		return "cannot read the code of " + inPath.filename().string() + " (" + std::to_string(err) + ")";
	std::vector<VString> lines;
	RenderMethodCodeLines(tokens.Get(), 0, false, lines);
	std::string out;
	for (const VString& line : lines)
		out += line.ToUTF8() + '\n';
	for (char& c : out)
		if (c == '\r')
			c = '\n'; // continued lines
	// The error is not tested here: if the folder could not be made, opening the file fails and
	// the write test below reports it.
	std::error_code ec;
	fs::create_directories(inPath.parent_path(), ec);
	std::ofstream file(inPath, std::ios::binary);
	// The stream buffers, so a full disk may show only at the flush; a file that failed to open
	// fails at the first write. Binary mode keeps LF as it is on every platform.
	if (!(file << out) || !file.flush())
		return "cannot write " + inPath.string();
	return std::string();
}

// The project and database methods; empty, or why they cannot be written.
std::string WriteMethods(CPseudoResDBQz* inStore, const fs::path& inFolder)
{
	// Works on the store the caller has opened and leaves closing it to the caller.
	VQzDatabase database(inStore->GetResourceDatabase());
	database.SetResourceContainer(inStore);
	if (!database.InitMethodList())
		return "the method list is damaged";
	VMethodList_resource* list = database.GetMethodList();
	if (std::string error; !qzapp::UseMethodNames(list, VString(), error, inStore->GetResourceDatabase()))
		return error;
	// Entries are numbered from 1. The first failure ends the run, and its text goes up to the
	// caller.
	for (sLONG n = 1, count = list->CountMethods(); n <= count; ++n) {
		MethodListEntry entry;
		VString name;
		if (!list->GetEntry(n, entry))
			return "the method list is damaged";
		entry.GetName(name);
		if (std::string problem = WriteMethod(database, entry.GetCodeID(), inFolder / "methods" / (name.ToUTF8() + ".qzm")); !problem.empty())
			return problem;
	}
	if (!database.LoadDatabaseMethodTable())
		return std::string(); // no database methods
	// A slot whose ID is 0 holds no method and gets no file.
	for (sLONG n = 1; n <= kDatabaseMethodCount; ++n)
		if (sLONG id = database.GetDatabaseMethod(n); id != 0)
			if (std::string problem = WriteMethod(database, id, inFolder / "database" / (std::string(GetDatabaseMethodSlotName(n)) + ".qzm")); !problem.empty())
				return problem;
	return std::string();
}

void WriteResources(const fs::path& inStructure, const fs::path& inFolder)
{
	CPseudoResManager manager;
	VRefPtr<VFile> file(new VFile(Text(inStructure.string())), false);
	CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, true);
	if (!store)
		throw Refusal{ "cannot open the resources of " + inStructure.string() };
	// Collected rather than thrown at once, so that the store is closed before the refusal.
	std::string problem;
	int16_t err = 0;
	MemHandle settings = store->GetResource(kResourceDBSt, 0, &err);
	// A structure without stored settings is accepted; settings.QzSettings is then simply not
	// written.
	if (settings) {
		VConstPtrStream stream(*settings, VSize(GetMemHandleSize(settings)));
		VRefPtr<VValueBag> bag(new VValueBag, false);
		if (stream.OpenReading() != VE_OK || bag->ReadFromStream(&stream) != VE_OK)
			problem = "the stored settings cannot be read";
		else
			WriteXML(*bag, "preferences", inFolder / "settings.QzSettings");
	}
	// Methods are skipped once the settings have failed, which keeps the first problem as the one
	// reported.
	if (problem.empty())
		problem = WriteMethods(store, inFolder);
	store->CloseAndDelete(false);
	if (!problem.empty())
		throw Refusal{ problem };
}

// Both paths are checked before anything is written, so a refusal here leaves the disk untouched.
void Extract(const fs::path& inStructure, const fs::path& inFolder)
{
	std::error_code ec;
	if (!fs::is_regular_file(inStructure))
		throw Refusal{ inStructure.string() + " is not a structure file" };
	// If the folder cannot be read, is_empty gives false and the folder is refused like a filled
	// one.
	if (fs::exists(inFolder) && !fs::is_empty(inFolder, ec))
		throw Refusal{ inFolder.string() + " is not empty" };
	// Must be taken before the folder is created; afterwards it would be false in every case, and
	// the cleanup would leave an empty folder behind.
	bool made = !fs::exists(inFolder);
	fs::create_directories(inFolder, ec);
	if (ec)
		throw Refusal{ "cannot make " + inFolder.string() };
	try {
		WriteDefinition(inStructure, inStructure.stem().string(), inFolder);
		WriteResources(inStructure, inFolder);
		qzapp::WriteMenus(inStructure, inFolder);
		fs::path resources = inStructure.parent_path() / "Resources";
		if (fs::is_directory(resources)) {
			fs::copy(resources, inFolder / "Resources", fs::copy_options::recursive, ec);
			if (ec)
				throw Refusal{ "cannot copy " + resources.string() };
		}
		// The forms described in files, as the build found them.
		fs::path forms = inStructure.parent_path() / "Forms";
		// A Forms folder that is a symbolic link is not copied, and a missing one is no error.
		if (fs::is_directory(forms) && !fs::is_symlink(forms)) {
			fs::copy(forms, inFolder / "Forms", fs::copy_options::recursive, ec);
			if (ec)
				throw Refusal{ "cannot copy " + forms.string() };
		}
	} catch (...) {
		// A folder made here is removed whole. One that was there before was empty, so everything
		// in it comes from this run: its contents go and the folder stays.
		if (made)
			fs::remove_all(inFolder, ec);
		else
			for (const fs::directory_entry& entry : fs::directory_iterator(inFolder, ec))
				fs::remove_all(entry.path(), ec);
		throw;
	}
}

} // namespace

int CommandExtract(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 2) {
		std::fputs("usage: qzapp extract STRUCTURE_FILE FOLDER\n", stderr);
		return 2;
	}
	// The body returns nothing; failures leave it as exceptions for RunBody to handle.
	return qzapp::RunBody([&] { Extract(inArgs[0], inArgs[1]); });
}
