// qzapp build [--keep-going] SRC OUT: the application of a source folder as OUT/NAME.qzbase/
// (NAME.QzB, its data file NAME.QzD, the Resources, Forms and WebFolder folders). Methods that
// would fail when run (their lines as the interpreter reads them) stop the build unless
// --keep-going is given. The package is made in a temporary folder beside it and renamed into
// place. Of a package already there, the data file is kept when it belongs to the structure
// (the same base UUID) and the build is refused when it belongs to another; what the
// application wrote there (anything the build does not make) is kept too.
// docs/structure-xml.md describes the source folder.

#include "QzAppBuild.h"

#include "app/usermode/StructureDefinition.h"
#include "database/application/MethodListEntry.h"
#include "database/application/VFilterManager.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/VSettingsLevels.h"
#include "language/interpreter/MethodTextCheck.h"
#include "language/tokens/MethodTextFile.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VFile.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/memory/MemHandles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr ResType kResourcePRQz = MakeOsType("PRQz");
constexpr ResType kResourceDBPR = MakeOsType("DBPR");
// Database method slots kept in 'DBPR'.
constexpr size_t kDatabaseMethodSlots = 16;

using qzapp::Refusal;
using qzapp::Text;

// A path the definition names, relative to the source folder; refused when it leads outside
// (by "..", an absolute path or a link).
fs::path InsideSource(const fs::path& inSource, const std::string& inRelative, const std::string& inWhat)
{
	fs::path relative(inRelative);
	if (relative.empty() || relative.is_absolute())
		throw Refusal{ inWhat + " \"" + inRelative + "\" is not a path inside the source folder" };
	std::error_code ec;
	fs::path resolved = fs::weakly_canonical(inSource / relative, ec);
	if (ec)
		throw Refusal{ inWhat + " \"" + inRelative + "\" cannot be resolved" };
	auto [sourceEnd, resolvedAt] = std::mismatch(inSource.begin(), inSource.end(), resolved.begin(), resolved.end());
	if (sourceEnd != inSource.end())
		throw Refusal{ inWhat + " \"" + inRelative + "\" leads outside the source folder" };
	return resolved;
}

// A folder of the source copied into the package as TARGET: the resources, the forms
// ("Forms/Entry.json", found by the application by path) and the web folder. Every entry is
// confined to the source folder as every read is: a link that leads outside is refused.
void CopySourceFolder(const fs::path& inSource, const fs::path& inFolder, const fs::path& inTarget, const std::string& inWhat)
{
	std::error_code ec;
	fs::create_directory(inTarget, ec);
	for (auto it = fs::recursive_directory_iterator(inFolder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
		// Lexically: the entry's own path, not its link's target.
		fs::path relative = it->path().lexically_relative(inSource);
		fs::path resolved = InsideSource(inSource, relative.string(), "the file");
		fs::path target = inTarget / it->path().lexically_relative(inFolder);
		if (fs::is_directory(resolved)) {
			if (it->is_symlink())
				it.disable_recursion_pending(); // its entries are reached through its own path
			fs::create_directories(target, ec);
		} else if (fs::is_regular_file(resolved)) {
			fs::copy_file(resolved, target, fs::copy_options::overwrite_existing, ec);
		}
		if (ec)
			throw Refusal{ "cannot copy " + relative.string() };
	}
	if (ec)
		throw Refusal{ "cannot read " + inWhat };
}

// The folders the build makes in the package, each from the source's folder of that name
// (the resources from the definition's "resources" path): a package holds the source's copy
// or, when the source has none, none.
constexpr const char* kBuiltFolders[] = { "Resources", "Forms", "WebFolder", "LinQzX" };

// True for an entry of an existing package that the build makes anew: the structure file, the
// data file (adopted on its own) with their journals, and the built folders.
bool IsBuiltEntry(const std::string& inEntry, const std::string& inName)
{
	for (const char* file : { ".QzB", ".QzD" })
		for (const char* side : { "", "-wal", "-shm", "-journal" })
			if (inEntry == inName + file + side)
				return true;
	return std::any_of(std::begin(kBuiltFolders), std::end(kBuiltFolders), [&](const char* inFolder) { return inEntry == inFolder; });
}

// What the application wrote into an existing package (its reports, Logs/, Preferences/ ...):
// everything but what the build makes, copied into the new package as it is (links as links).
void KeepApplicationFiles(const fs::path& inPackage, const fs::path& inNew, const std::string& inName)
{
	std::error_code ec;
	for (const fs::directory_entry& entry : fs::directory_iterator(inPackage, ec)) {
		std::string entryName = entry.path().filename().string();
		if (IsBuiltEntry(entryName, inName))
			continue;
		fs::copy(entry.path(), inNew / entryName, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
		if (ec)
			throw Refusal{ "cannot keep " + entry.path().string() };
	}
	if (ec)
		throw Refusal{ "cannot read " + inPackage.string() };
}

// A method's name from its file name: 1 to 31 characters of the Mac character set.
bool IsMethodName(const std::string& inName)
{
	VString name = Text(inName);
	if (name.IsEmpty() || size_t(name.GetLength()) > kMaxMethodNameLength)
		return false;
	for (VIndex i = 0; i < name.GetLength(); ++i)
		if (name.GetCPointer()[i] < 0x20 || name.GetCPointer()[i] == 0x7F)
			return false;
	std::string mac(size_t(name.GetLength()) * 2 + 1, '\0');
	VSize size = name.ToBlock(mac.data(), mac.size(), VTC_MacOSAnsi);
	VString back;
	return back.FromBlock(mac.data(), size, VTC_MacOSAnsi) && back == name;
}

struct MethodSource {
	std::string fName;
	bool fDatabaseMethod = false;
	std::string fText; // UTF-8
	// Its "method" element of structure.xml: published_web, published_soap and published_wsdl.
	bool fPublishedWeb = false;
	bool fPublishedSoap = false;
	bool fPublishedWsdl = false;
	// executed_on_server: a client of a server runs it on the server.
	bool fExecutedOnServer = false;
	// scope ("none", "table", "currentRecord", "currentSelection") and table: its publication
	// for mobile access, which the REST entry serves.
	uBYTE fMobileScope = 0;
	sWORD fMobileTable = 0;
};

// The number of a "scope" attribute's text; -1 for another text.
int MobileScopeNumber(const std::string& inText)
{
	const char* names[] = { "none", "table", "currentRecord", "currentSelection" };
	for (int i = 0; i < 4; ++i)
		if (inText == names[i])
			return i;
	return -1;
}

// The id of the definition's table of that name; 0 for none.
sWORD TableIDNamed(VValueBag& inDefinition, const std::string& inName)
{
	for (VIndex t = 1; t <= inDefinition.GetElementsCount("table"); ++t) {
		VValueBag* table = inDefinition.GetNthElement("table", t);
		if (table->GetStringOrDefault("name", VString()).ToUTF8() == inName)
			return sWORD(table->GetLongOrDefault("id", 0));
	}
	return 0;
}

// The "method" elements of the definition (taken out of it): each names a project method of
// the source folder and carries its list entry's flags.
void ApplyMethodElements(VValueBag& ioDefinition, std::vector<MethodSource>& ioMethods)
{
	for (VIndex n = 1; n <= ioDefinition.GetElementsCount("method"); ++n) {
		VValueBag* element = ioDefinition.GetNthElement("method", n);
		std::string name = element->GetStringOrDefault("name", VString()).ToUTF8();
		auto method = std::find_if(ioMethods.begin(), ioMethods.end(), [&](const MethodSource& m) { return !m.fDatabaseMethod && m.fName == name; });
		if (method == ioMethods.end())
			throw Refusal{ "structure.xml: the method element \"" + name + "\" names no file methods/" + name + ".qzm" };
		method->fPublishedWeb = element->GetBoolOrDefault("published_web", false);
		method->fPublishedSoap = element->GetBoolOrDefault("published_soap", false);
		// Only a method offered as a web service is published in WSDL.
		method->fPublishedWsdl = method->fPublishedSoap && element->GetBoolOrDefault("published_wsdl", false);
		method->fExecutedOnServer = element->GetBoolOrDefault("executed_on_server", false);
		std::string scope = element->GetStringOrDefault("scope", VString("none")).ToUTF8();
		int number = MobileScopeNumber(scope);
		if (number < 0)
			throw Refusal{ "structure.xml: the method element \"" + name + "\" has the scope \"" + scope + "\" (none, table, currentRecord or currentSelection)" };
		method->fMobileScope = uBYTE(number);
		if (std::string table = element->GetStringOrDefault("table", VString()).ToUTF8(); !table.empty()) {
			method->fMobileTable = TableIDNamed(ioDefinition, table);
			if (method->fMobileTable == 0)
				throw Refusal{ "structure.xml: the method element \"" + name + "\" names no table \"" + table + "\"" };
		}
	}
	ioDefinition.RemoveElements("method");
}

// The methods of SRC/methods and SRC/database, each file checked before anything is made.
std::vector<MethodSource> ReadMethods(const fs::path& inSource)
{
	std::vector<MethodSource> methods;
	for (const char* folder : { "methods", "database" }) {
		if (!fs::is_directory(inSource / folder))
			continue;
		// The folder is resolved once; only a file that is a link is resolved on its own.
		fs::path path = InsideSource(inSource, folder, "the method folder");
		std::vector<std::pair<fs::path, bool>> files; // path, is a link
		for (const fs::directory_entry& entry : fs::directory_iterator(path))
			if (entry.path().extension() == ".qzm")
				files.emplace_back(entry.path(), entry.is_symlink());
		std::sort(files.begin(), files.end());
		for (const auto& [file, isLink] : files) {
			std::string name = file.stem().string();
			std::string shown = std::string(folder) + "/" + file.filename().string();
			if (!IsMethodName(name))
				throw Refusal{ shown + ": a method name is 1 to 31 characters of the Mac character set" };
			fs::path resolved = isLink ? InsideSource(inSource, shown, "the method file") : file;
			std::ifstream input(resolved, std::ios::binary);
			if (!input)
				throw Refusal{ "cannot read " + shown };
			MethodSource method{ name, std::string(folder) == "database", std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()) };
			if (Text(method.fText).ToUTF8() != method.fText)
				throw Refusal{ shown + " is not UTF-8 text" };
			methods.push_back(std::move(method));
		}
	}
	return methods;
}

// The methods as code ('CCQz'): every project method is listed ('TPQz') first, so that calls
// between methods become method calls whatever order their files come in; database methods
// go into their 'DBPR' slots after the project methods' code is stored.
// Runs inside the build's group of changes, which holds the file's write lock: the database
// object is given no engine database, so that the source-code stamp moves in memory instead
// of through the engine's own connection (the caller moves the stored one once).
// Each method's code goes through the check the interpreter makes before it runs a line; every
// problem is printed as PATH:LINE: message, and the build fails on them unless it keeps going.
bool StoreMethods(CPseudoResDBQz* inStore, const std::vector<MethodSource>& inMethods, bool inKeepGoing, std::string& outMessage)
{
	VQzDatabase database(nullptr);
	database.SetResourceContainer(inStore);
	bool dotSyntax = qzapp::AcceptsDotSyntax(database, inStore);
	if (!database.InitMethodList()) {
		outMessage = "cannot make the method list";
		return false;
	}
	VMethodList_resource* list = database.GetMethodList();
	// The list's design lock, held for every addition rather than taken for each.
	VRefPtr<VQzUserLock> lock(list->LockForChange(nullptr), false);
	if (!lock) {
		outMessage = "cannot lock the method list";
		return false;
	}
	std::vector<sLONG> ids(inMethods.size(), 0);
	{
		// The list is saved once, with every method in it.
		StMethodListBatch batch(list, lock.Get());
		for (size_t i = 0; i < inMethods.size(); ++i) {
			if (inMethods[i].fDatabaseMethod)
				continue;
			MethodListEntry entry;
			entry.SetFlag(kEntryWeb, inMethods[i].fPublishedWeb);
			entry.SetFlag(kEntrySoap, inMethods[i].fPublishedSoap);
			entry.SetFlag(kEntryWsdl, inMethods[i].fPublishedWsdl);
			entry.SetFlag(kEntryOnServer, inMethods[i].fExecutedOnServer);
			entry.fBytes[kEntryMobileScope] = inMethods[i].fMobileScope;
			entry.SetMobileTable(inMethods[i].fMobileTable);
			int16_t err = 0;
			if (!entry.SetName(Text(inMethods[i].fName)) || (ids[i] = inStore->GetUniqueID1(kMethodCodeResType, &err), err != kPseudoResOK) || list->AddMethod(ids[i], entry, lock.Get()) == 0) {
				outMessage = "methods/" + inMethods[i].fName + ".qzm: cannot list the method";
				return false;
			}
		}
		if (int16_t err = batch.End(); err != 0) {
			outMessage = "cannot save the method list (" + std::to_string(err) + ")";
			return false;
		}
	}
	// Every method is listed now: the names go to the tokenizer once, not once a text.
	if (std::string error; !qzapp::UseMethodNames(list, VString(), error, inStore->GetResourceDatabase(), dotSyntax)) {
		outMessage = error;
		return false;
	}
	size_t problems = 0;
	for (bool databaseMethods : { false, true }) {
		for (size_t i = 0; i < inMethods.size(); ++i) {
			const MethodSource& method = inMethods[i];
			if (method.fDatabaseMethod != databaseMethods)
				continue;
			std::string shown = std::string(databaseMethods ? "database/" : "methods/") + method.fName + ".qzm";
			sLONG slot = databaseMethods ? FindDatabaseMethodNumber(Text(method.fName)) : 0;
			if (databaseMethods && slot == 0) {
				outMessage = shown + ": no database method is named " + method.fName;
				return false;
			}
			std::string error;
			VRefPtr<VQzTokens> tokens(qzapp::TokenizeWithNamesInUse(MethodTextFromBytes(method.fText), error), false);
			if (!tokens) {
				outMessage = shown + " " + error;
				return false;
			}
			for (const MethodTextProblem& problem : CheckMethodTokens(tokens.Get())) {
				std::fprintf(stderr, "%s:%d: %s\n", shown.c_str(), int(problem.fLine), problem.fMessage.ToUTF8().c_str());
				++problems;
			}
			sWORD err = databaseMethods ? database.SetDatabaseMethodCode(slot, tokens.Get()) : database.StoreMethodTokens(ids[i], tokens.Get());
			if (err != 0) {
				outMessage = shown + ": cannot store its code (" + std::to_string(err) + ")";
				return false;
			}
		}
	}
	if (list->GetLastSaveError() != 0) {
		outMessage = "cannot save the method list (" + std::to_string(list->GetLastSaveError()) + ")";
		return false;
	}
	if (problems != 0 && !inKeepGoing) {
		outMessage = std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " in the methods: nothing was built (--keep-going builds all the same)";
		return false;
	}
	return true;
}

std::vector<uBYTE> ReadResource(CPseudoResDBQz* inStore, ResType inType, sLONG inID)
{
	int16_t err = 0;
	MemHandle handle = inStore->GetResource(inType, inID, &err);
	if (!handle)
		return {};
	const uBYTE* data = reinterpret_cast<const uBYTE*>(*handle);
	return std::vector<uBYTE>(data, data + GetMemHandleSize(handle));
}

bool WriteResource(CPseudoResDBQz* inStore, ResType inType, sLONG inID, const std::vector<uBYTE>& inBytes)
{
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	return inStore->AddResourceData(inBytes.data(), sLONG(inBytes.size()), inType, inID, &info, &stamp, true) == kPseudoResOK;
}

// What the first open of the structure would leave: the structure resource with an entry per
// table slot (and its previous version), the database-method table, the methods.
void CompleteStructure(const fs::path& inStructure, sLONG inTableSlots, const std::vector<MethodSource>& inMethods, const std::vector<qzapp::ChoiceListSource>& inChoiceLists, const VFilterManager_resource& inFilters, bool inKeepGoing)
{
	CPseudoResManager manager;
	VRefPtr<VFile> file(new VFile(Text(inStructure.string())), false);
	CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, false);
	if (!store)
		throw Refusal{ "cannot open the resources of the new structure" };
	std::string message;
	bool ok = true;
	// Every resource of the build in one transaction.
	StPseudoResChanges changes(store);
	std::vector<uBYTE> structure = ReadResource(store, kResourcePRQz, 0);
	if (structure.size() < 94)
		ok = false, message = "the new structure has no structure resource";
	if (ok) {
		structure.resize(94 + 24 * size_t(inTableSlots), 0);
		structure[2] = uBYTE(inTableSlots);
		structure[3] = uBYTE(inTableSlots >> 8);
		ok = WriteResource(store, kResourcePRQz, 0, structure) && WriteResource(store, kResourcePRQz, 1, structure);
		if (!ok)
			message = "cannot write the structure resource";
	}
	std::vector<uBYTE> databaseMethods(kDatabaseMethodSlots * 4, 0);
	if (ok && !WriteResource(store, kResourceDBPR, 0, databaseMethods)) {
		ok = false;
		message = "cannot write the database-method table";
	}
	if (ok)
		ok = StoreMethods(store, inMethods, inKeepGoing, message);
	if (ok)
		ok = qzapp::StoreChoiceLists(store, inChoiceLists, message);
	if (ok)
		ok = qzapp::StoreFilters(store, inFilters, message);
	if (changes.End() != kPseudoResOK && ok) {
		ok = false;
		message = "cannot write the resources of the new structure";
	}
	if (ok && !inMethods.empty()) {
		VQzDatabase database(store->GetResourceDatabase());
		database.IncrementSourceCodeStamp();
	}
	store->CloseAndDelete(true);
	if (!ok)
		throw Refusal{ message };
}

// The highest table number of a pre-processed definition (the resource store's table comes
// after it).
sLONG CountDefinedTables(const VValueBag& inDefinition)
{
	sLONG highest = 0;
	for (VIndex t = 1; t <= inDefinition.GetElementsCount("table"); ++t)
		highest = std::max(highest, inDefinition.GetNthElement("table", t)->GetLongOrDefault("id", 0));
	return highest;
}

// Keeps the data file of an earlier build: it must open with the new structure.
void AdoptDataFile(const fs::path& inStructure, const fs::path& inOldData, const fs::path& inData)
{
	std::error_code ec;
	fs::copy_file(inOldData, inData, ec);
	// Commits still in the write-ahead log belong to the file: they go with it.
	fs::path log = inOldData.string() + "-wal";
	if (!ec && fs::exists(log))
		fs::copy_file(log, inData.string() + "-wal", ec);
	if (ec)
		throw Refusal{ "cannot copy " + inOldData.string() };
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* opened = nullptr;
	VError err = manager->OpenDatabase(inStructure.string(), inData.string(), &opened);
	VRefPtr<CDBQzDatabase> database(opened, false);
	if (database)
		database->Close();
	if (err == VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE || err == VE_DBQZ_NOT_A_DATA_FILE)
		throw Refusal{ inOldData.string() + " belongs to another structure: move it away or build elsewhere" };
	if (err != VE_OK)
		throw Refusal{ "cannot open " + inOldData.string() + " with the new structure (engine error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")" };
}

void Build(const fs::path& inSource, const fs::path& inOut, bool inKeepGoing)
{
	std::error_code ec;
	fs::path source = fs::canonical(inSource, ec);
	if (ec || !fs::is_directory(source))
		throw Refusal{ inSource.string() + " is not a folder" };
	fs::path definitionPath = source / "structure.xml";
	VRefPtr<VFile> definitionFile(new VFile(Text(definitionPath.string())), false);
	VString message;
	VRefPtr<VValueBag> definition(ParseStructureDefinition(definitionFile.Get(), &message), false);
	if (!definition)
		throw Refusal{ "structure.xml: " + message.ToUTF8() };

	std::string name = definition->GetStringOrDefault("name", Text(source.filename().string())).ToUTF8();
	if (name.empty() || name.find('/') != std::string::npos || name[0] == '.')
		throw Refusal{ "\"" + name + "\" cannot name an application's files" };
	std::string settingsName = definition->GetStringOrDefault("settings", Text("settings.QzSettings")).ToUTF8();
	fs::path settings = InsideSource(source, settingsName, "the settings file");
	bool hasSettings = fs::exists(settings);
	if (!hasSettings && definition->AttributeExists("settings"))
		throw Refusal{ "the settings file \"" + settingsName + "\" is missing" };
	fs::path resources = InsideSource(source, definition->GetStringOrDefault("resources", Text("Resources")).ToUTF8(), "the resources folder");
	std::vector<MethodSource> methods = ReadMethods(source);
	ApplyMethodElements(*definition, methods);
	std::vector<qzapp::ChoiceListSource> choiceLists = qzapp::ReadChoiceLists(*definition, source);
	VRefPtr<VFilterManager_resource> filters = qzapp::ReadFilters(*definition);
	for (const MethodSource& method : methods)
		if (method.fDatabaseMethod && FindDatabaseMethodNumber(Text(method.fName)) == 0)
			throw Refusal{ "database/" + method.fName + ".qzm: no database method is named " + method.fName };
	// The definition is checked whole before any file is made.
	VRefPtr<VValueBag> checked(definition->Clone(), false);
	if (CDBQzDatabase::PreProcessDefinition(*checked, message) != VE_OK)
		throw Refusal{ "structure.xml: " + message.ToUTF8() };

	fs::create_directories(inOut, ec);
	fs::path package = inOut / (name + ".qzbase");
	fs::path temporary = inOut / ("." + name + ".qzbase.build-" + std::to_string(getpid()));
	fs::remove_all(temporary, ec);
	if (!fs::create_directory(temporary, ec))
		throw Refusal{ "cannot make " + temporary.string() };
	try {
		fs::path structure = temporary / (name + ".QzB");
		fs::path data = temporary / (name + ".QzD");
		fs::path oldData = package / (name + ".QzD");
		bool keepData = fs::exists(oldData);
		VRefPtr<VFile> settingsFile(hasSettings ? new VFile(Text(settings.string())) : nullptr, false);
		if (!CreateDatabaseFromDefinition(structure.string(), keepData ? std::string() : data.string(), definition.Get(), settingsFile.Get(), message))
			throw Refusal{ message.ToUTF8() };
		if (keepData)
			AdoptDataFile(structure, oldData, data);
		// The application's plug-ins name their commands in its methods.
		qzapp::UsePluginNames((source / kBuiltFolders[3]).string());
		CompleteStructure(structure, CountDefinedTables(*checked), methods, choiceLists, *filters, inKeepGoing);
		if (fs::path menus = source / "menus.xml"; fs::exists(menus))
			qzapp::StoreMenus(structure, menus);
		if (fs::is_directory(resources))
			CopySourceFolder(source, resources, temporary / kBuiltFolders[0], "the resources folder");
		for (const char* folder : { kBuiltFolders[1], kBuiltFolders[2], kBuiltFolders[3] })
			if (fs::is_directory(source / folder))
				CopySourceFolder(source, InsideSource(source, folder, std::string("the folder ") + folder), temporary / folder, std::string("the folder ") + folder);
		if (fs::is_directory(package))
			KeepApplicationFiles(package, temporary, name);
		fs::path previous = inOut / ("." + name + ".qzbase.old-" + std::to_string(getpid()));
		if (fs::exists(package)) {
			fs::rename(package, previous, ec);
			if (ec)
				throw Refusal{ "cannot move " + package.string() + " aside" };
		}
		fs::rename(temporary, package, ec);
		if (ec) {
			std::error_code back;
			fs::rename(previous, package, back);
			throw Refusal{ "cannot rename the package into place" };
		}
		fs::remove_all(previous, ec);
	} catch (...) {
		fs::remove_all(temporary, ec);
		throw;
	}
}

} // namespace

bool qzapp::AcceptsDotSyntax(VQzDatabase& ioDatabase, CPseudoResContainer* inStore)
{
	VRefPtr<VValueBag> settings(new VValueBag, false);
	(void)ReadStoredSettings(inStore, *settings);
	// An empty structure file (`qzapp new`) has no header yet: nothing to read, nothing damaged.
	if (!inStore->HasResource(kResourcePRQz, 0) || !ioDatabase.LoadStructureResource())
		return false;
	const VValueBag* previous = ioDatabase.GetSettings();
	VRefPtr<VValueBag> kept(const_cast<VValueBag*>(previous));
	ioDatabase.SetSettings(settings.Get());
	bool accepts = ioDatabase.AcceptsDotSyntax();
	ioDatabase.SetSettings(kept.Get());
	return accepts;
}

VString qzapp::Text(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

int qzapp::RunBody(const std::function<void()>& inBody)
{
	try {
		inBody();
	} catch (const Refusal& refusal) {
		std::fprintf(stderr, "qzapp: %s\n", refusal.fMessage.c_str());
		return 1;
	} catch (const fs::filesystem_error& error) {
		std::fprintf(stderr, "qzapp: %s\n", error.what());
		return 1;
	}
	return 0;
}

int CommandBuild(const std::vector<std::string>& inArgs)
{
	std::vector<std::string> folders;
	bool keepGoing = false;
	for (const std::string& arg : inArgs) {
		if (arg == "--keep-going")
			keepGoing = true;
		else
			folders.push_back(arg);
	}
	if (folders.size() != 2) {
		std::fputs("usage: qzapp build [--keep-going] SOURCE_FOLDER OUTPUT_FOLDER\n", stderr);
		return 2;
	}
	// The program's texts: the problems of the methods are told with them.
	if (!GetApplicationLocalizationManager())
		(void)InitApplicationLocalization();
	return qzapp::RunBody([&] { Build(folders[0], folders[1], keepGoing); });
}
