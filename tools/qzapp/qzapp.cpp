// qzapp: an application's files from the command line, for tests and for people working on
// them (not part of qz).
//   qzapp new FILE.QzB                           an empty structure (with its resource table)
//   qzapp res list FILE.QzB                      each resource: type, id, size, stamp, name;
//                                                then the stamp counter and "resman_stamp"
//   qzapp res get FILE.QzB TYPE ID               the resource's bytes on standard output
//   qzapp res put FILE.QzB TYPE ID FILE [NAME]   adds (or replaces) a resource from a file
//   qzapp res rm FILE.QzB TYPE ID                removes a resource
//   qzapp res rename FILE.QzB TYPE ID NAME       gives a resource another name
//   qzapp res check FILE.QzB                     repairs duplicate (type, id) pairs, each
//                                                reported once
//   qzapp method put FILE.QzB NAME TEXTFILE      stores a method's text as its code (made or
//                                                replaced); names of the list and names before
//                                                "(" become method calls (found when they run)
//   qzapp method get FILE.QzB NAME               the method's text rendered from its code
//   qzapp method list FILE.QzB                   each method: name, code id
//   qzapp method rm FILE.QzB NAME                removes the method and its code
//   qzapp dbmethod set FILE.QzB SLOT TEXTFILE    stores a database method (SLOT: onStartup,
//                                                onExit, ... onRESTAuthentication)
//   qzapp forms FILE.QzB [--list ID]             each form list and its forms (groups as read and
//                                                as stored); "damaged" when its count passes it
//   qzapp library FILE.QzB [--read-only]        the structure opened as a library (its tables,
//                                                forms and methods as JSON; library.cpp)
//   qzapp build [--keep-going] SRC OUT           the application of a source folder as
//                                                OUT/NAME.qzbase (build.cpp)
//   qzapp extract FILE.QzB DIR                   the source folder back (extract.cpp)
//   qzapp open STRUCTURE [DATA]                  opens the files as the program does (open.cpp)
//   qzapp open --full APP.QzB [DATA]             the whole open sequence in process 1: the open
//                                                status and the managers built (startup.cpp)
//   qzapp verify APP.QzB [DATA]                  the maintenance open and its log (startup.cpp)
//   qzapp verify-data|compact|analyze APP [DATA] the data tools over the files (datatools.cpp)
//   qzapp maintenance APP [DATA]                 the maintenance centre on files, headless (maintenance.cpp)
//   qzapp serve APP.QzB [DATA] [--listen A:P]    serves the application over HTTP until SIGTERM
//                                                (serve.cpp)
//   qzapp connect HOST:PORT --user NAME ...      logs in to a qzserver over TLS, sends requests,
//                                                prints pushed boxes (connect.cpp)
//   qzapp monitor HOST:PORT --user NAME ...      a remote administration monitor polling a
//                                                qzserver, its data as JSON (monitor.cpp)
//   qzapp print [--to PATH] [--pages N] ...      prints pages through the print manager in
//                                                language processes (print.cpp)
//   qzapp ie probe FILE                          the import engine that accepts the file, its
//                                                columns and records (ie.cpp)
//   qzapp ie export|import APP.QzB ...           the runs without dialog (ie.cpp)
//   qzapp ie dialog APP.QzB export|import ...    the runs' editors answered by a script
//                                                (iedialog.cpp)
//   qzapp oldpaint SCRIPT.json OUT.png|.pict|.pdf|.emf|.wmf runs older-toolkit painter operations
//                 [--calls]                      (oldpaint.cpp)
//   qzapp picture info|convert|draw IN [OUT]     a picture file's codec and size, converted,
//                 [--codec ID]                   drawn to PNG or PDF (picture.cpp)
// TYPE is four characters, ID a number. Exit status: 0 done, 1 the command failed (the
// reason on standard error), 2 a command-line error.

#include "QzAppBuild.h"

#include "language/parser/StructureCodeNames.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "forms/lists/VFormList_resource.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/parser/ILanguageCatalog.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"
#include "language/tokens/MethodTextFile.h"
#include "plugins/host/VQzPluginManifest.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VBlob.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzFileLock.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

using namespace ulmo;

namespace {

int Usage(std::FILE* inStream = stderr)
{
	std::fputs("usage: qzapp new FILE.QzB\n"
			   "       qzapp res list|check FILE.QzB\n"
			   "       qzapp res get|rm FILE.QzB TYPE ID\n"
			   "       qzapp res put FILE.QzB TYPE ID DATAFILE [NAME]\n"
			   "       qzapp res rename FILE.QzB TYPE ID NAME\n"
			   "       qzapp res export FILE.QzB FOLDER | import FILE.QzB FOLDER/AllResources.xml\n"
			   "       qzapp method put FILE.QzB NAME TEXTFILE\n"
			   "       qzapp method get|rm FILE.QzB NAME\n"
			   "       qzapp method list FILE.QzB\n"
			   "       qzapp dbmethod set FILE.QzB SLOT TEXTFILE\n"
			   "       qzapp forms FILE.QzB [--list ID]\n"
			   "       qzapp library FILE.QzB [--read-only]\n"
			   "       qzapp build [--keep-going] SOURCE_FOLDER OUTPUT_FOLDER\n"
			   "       qzapp extract FILE.QzB FOLDER\n"
			   "       qzapp menus FILE.QzB\n"
			   "       qzapp menus --design\n"
			   "       qzapp convert OLD.QzB [--data FILE] [--replaced DIR]\n"
			   "       qzapp legacy-dump FILE\n"
			   "       qzapp iff dump FILE\n"
			   "       qzapp labels place FILE.qzlb [--records N] [--last-page P]\n"
			   "       qzapp report dump FILE.qzqr | copy IN.qzqr OUT.qzqr | run APP.QzB FILE.qzqr OUT [--sylk | --text | --html TEMPLATE | --pdf]\n"
			   "       qzapp query-file FILE [--main-table N]\n"
			   "       qzapp open [--restore] [--journal yes|no] STRUCTURE [DATA]\n"
			   "       qzapp open --full APP.QzB [DATA]\n"
			   "       qzapp verify APP.QzB [DATA]\n"
			   "       qzapp verify-data APP.QzB [DATA] [--objects N] [--options N]\n"
			   "       qzapp maintenance APP.QzB [DATA] [--page N] [--operation TEXT] [--script S.json] [--preferences FILE]\n"
			   "       qzapp compact APP.QzB [DATA] [--archive DIR] [--options N] | analyze APP.QzB [DATA]\n"
			   "       qzapp locate PATH [--data DATA]\n"
			   "       qzapp serve APP.QzB [DATA] [--listen ADDRESS:PORT [--https-port PORT]]\n"
			   "       qzapp connect HOST:PORT --user NAME --password-file F [--ca CERT | --pin SHA256] [--legacy] [--idle-timeout MS] [--request CODE [--body-hex H]] [--listen] [--control]\n"
			   "                     [--bench CODE (--connections N [--jobs J] --seconds S | --latency N [--pause MS])]\n"
			   "       qzapp connect --discover [SECONDS] [--discovery-address ADDRESS:PORT]\n"
			   "       qzapp remote LINK.QzLink --password-file F [--sync-only] [--clear-cache] [--watch S] [--get TYPE:ID]... [--set TYPE:ID --data-hex H] [--upload FILE --as PATH] [--tables] [--engine STEPS]\n"
			   "       qzapp monitor HOST:PORT --user NAME --password-file F [--ca CERT | --pin SHA256] (--polls N [--interval MS] | --bench N | --action CODE ... | --window ...)\n"
			   "       qzapp print [--to PATH] [--pages N] [--range A-B] [--processes N] [--job] [--runs N] [--preview] [--autosave FORMAT]\n"
			   "       qzapp prefs FILE get PATH | set PATH VALUE\n"
			   "       qzapp archive create OUT.QZBK --base DIR [--compression 0|1|2] [--redundancy N] [--interlacing R] [--segment-bytes S] PATH...\n"
			   "       qzapp archive list ARCHIVE | extract ARCHIVE DEST [--skip NAME ...]\n"
			   "       qzapp backup settings APP.QzB [DATA] [--set KEY=VALUE ...] [--save]\n"
			   "       qzapp backup next APP.QzB --now TIME [--failed N] | journal APP.QzB [DATA] [--next PATH | --clear]\n"
			   "       qzapp backup run APP.QzB [DATA]\n"
			   "       qzapp restore ARCHIVE DEST [--replace] [--integrate JOURNAL|QZBL ...]\n"
			   "       qzapp journal list APP.QzB [JOURNAL] | export APP.QzB OUT.txt [JOURNAL]\n"
			   "       qzapp styles FILE.QzB list | rm ID | rename ID NAME | import-stlx FILE\n"
			   "       qzapp styles FILE.QzB add NAME --font FONT --size N --face N\n"
			   "       qzapp users FILE.QzB list | add-user NAME | add-group NAME | member GROUP ID [--remove] | rm ID\n"
			   "       qzapp users FILE.QzB passwd ID --password-file F | login NAME --password-file F\n"
			   "       qzapp users FILE.QzB grant ID GROUP | schema ID ro|rw|all GROUP | verify [--repair]\n"
			   "       qzapp plugins FILE.QzB [--json]\n"
			   "       qzapp ie probe FILE\n"
			   "       qzapp ie export APP.QzB TABLE OUT [--settings S.xml] | import APP.QzB IN [--settings S.xml]\n"
			   "       qzapp ie dialog APP.QzB export|import|import-odbc [FILE|DSN] [--settings S.xml] --script S.json [--capture OUT.png]\n"
			   "       qzapp oldpaint SCRIPT.json OUT.png|OUT.pict|OUT.pdf|OUT.emf|OUT.wmf [--calls]\n"
			   "       qzapp oldpaint IN.emf|IN.wmf OUT.png|OUT.pict\n"
			   "       qzapp picture info IN | convert IN OUT [--codec ID] | draw IN OUT.png|OUT.pdf\n",
		inStream);
	return inStream == stdout ? 0 : 2;
}

using qzapp::Fail;

bool ParseType(const std::string& inText, ResType* outType)
{
	if (inText.size() != 4)
		return false;
	*outType = 0;
	for (char c : inText)
		*outType = (*outType << 8) | uBYTE(c);
	return true;
}

bool ParseID(const std::string& inText, sLONG* outID)
{
	char* end = nullptr;
	long value = std::strtol(inText.c_str(), &end, 10);
	if (inText.empty() || *end || value < -32768 || value > 32767)
		return false;
	*outID = sLONG(value);
	return true;
}

// A resource's TYPE and ID from the command line; a wrong one is said on stderr (status 2).
bool ParseTypeAndID(const std::string& inType, const std::string& inID, ResType* outType, sLONG* outID)
{
	if (!ParseType(inType, outType)) {
		std::fprintf(stderr, "qzapp: the type '%s' is not four characters\n", inType.c_str());
		return false;
	}
	if (!ParseID(inID, outID)) {
		std::fprintf(stderr, "qzapp: the ID '%s' is not a whole number from -32768 to 32767\n", inID.c_str());
		return false;
	}
	return true;
}

std::string TypeText(ResType inType)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = char((inType >> shift) & 0xFF);
		text += (c >= 32 && c < 127) ? c : '?';
	}
	return text;
}

VRefPtr<VFile> FileOf(const char* inPath)
{
	return VRefPtr<VFile>(new VFile(VString(inPath)), false);
}

using qzapp::CannotOpenText;
using qzapp::Open;
using qzapp::OpenStore;


int CommandNew(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1)
		return Usage();
	VRefPtr<VFile> file = FileOf(inArgs[0].c_str());
	if (file->Exists())
		return Fail(inArgs[0] + " exists already");
	CPseudoResManager manager;
	CPseudoResDBQz* store = manager.CreateDBContainer(file.Get(), 0, 0, false);
	if (!store)
		return Fail("cannot make " + inArgs[0]);
	store->CloseAndDelete(true);
	return 0;
}

int CommandList(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1)
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), true, store))
		return Fail(CannotOpenText(inArgs[0], store));
	CPseudoResDBQz* resources = store.fStore;
	std::unique_ptr<std::vector<ResType>> types(resources->NewResourceTypeList());
	if (!types)
		return Fail("cannot list the resources of " + inArgs[0]);
	for (ResType type : *types) {
		if (type == 0 || type == 1)
			continue; // the deletion log and the open history
		std::unique_ptr<std::vector<sLONG>> ids(resources->NewResourceIDList(type));
		if (!ids)
			continue;
		for (sLONG id : *ids) {
			sLONG stamp = 0;
			(void)resources->GetResourceStamp(type, id, &stamp);
			VString name;
			(void)resources->GetResourceName(type, id, name);
			std::printf("%s\t%d\t%d\t%d\t%s\n", TypeText(type).c_str(), int(id), int(resources->GetResourceSize(type, id)), int(stamp), name.ToUTF8().c_str());
		}
	}
	std::printf("counter\t%d\n", int(resources->GetCurrentStamp()));
	VRefPtr<VValueBag> properties(resources->GetResourceDatabase()->RetainExtraProperties(), false);
	sLONG stamp = 0;
	if (properties && properties->GetLong("resman_stamp", stamp))
		std::printf("resman_stamp\t%d\n", int(stamp));
	else
		std::printf("resman_stamp\tabsent\n");
	return 0;
}

int CommandGet(const std::vector<std::string>& inArgs)
{
	ResType type = 0;
	sLONG id = 0;
	if (inArgs.size() != 3)
		return Usage();
	if (!ParseTypeAndID(inArgs[1], inArgs[2], &type, &id))
		return 2;
	OpenStore store;
	if (!Open(inArgs[0].c_str(), true, store))
		return Fail(CannotOpenText(inArgs[0], store));
	int16_t err = 0;
	MemHandle handle = store.fStore->GetResource(type, id, &err);
	if (!handle)
		return Fail("no resource " + inArgs[1] + " " + inArgs[2] + " (" + std::to_string(err) + ")");
	size_t size = size_t(GetMemHandleSize(handle));
	if (size && std::fwrite(*handle, 1, size, stdout) != size)
		return Fail("cannot write the bytes");
	return 0;
}

int CommandPut(const std::vector<std::string>& inArgs)
{
	ResType type = 0;
	sLONG id = 0;
	if (inArgs.size() != 4 && inArgs.size() != 5)
		return Usage();
	if (!ParseTypeAndID(inArgs[1], inArgs[2], &type, &id))
		return 2;
	std::ifstream input(inArgs[3], std::ios::binary);
	if (!input)
		return Fail("cannot read " + inArgs[3]);
	std::vector<char> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail(CannotOpenText(inArgs[0], store));
	VString name;
	if (inArgs.size() == 5)
		name.FromUTF8(inArgs[4]);
	else
		name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	int16_t err = store.fStore->AddResourceData(bytes.data(), sLONG(bytes.size()), type, id, &info, &stamp, true);
	if (err != kPseudoResOK)
		return Fail("cannot add the resource (" + std::to_string(err) + ")");
	return 0;
}

int CommandExport(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 2)
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), true, store))
		return Fail(CannotOpenText(inArgs[0], store));
	VRefPtr<VFolder> folder(new VFolder(VString(inArgs[1].c_str())), false);
	if (!store.fStore->ExportResources(*folder))
		return Fail("cannot export into " + inArgs[1] + " (a folder holding other files is left as it is)");
	return 0;
}

int CommandImport(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 2)
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail(CannotOpenText(inArgs[0], store));
	if (!store.fStore->ImportResources(*FileOf(inArgs[1].c_str())))
		return Fail("cannot import " + inArgs[1]);
	return 0;
}

int CommandRemove(const std::vector<std::string>& inArgs)
{
	ResType type = 0;
	sLONG id = 0;
	if (inArgs.size() != 3)
		return Usage();
	if (!ParseTypeAndID(inArgs[1], inArgs[2], &type, &id))
		return 2;
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail(CannotOpenText(inArgs[0], store));
	int16_t err = store.fStore->RemoveResource(type, id);
	if (err != kPseudoResOK)
		return Fail("cannot remove " + inArgs[1] + " " + inArgs[2] + " (" + std::to_string(err) + ")");
	return 0;
}

int CommandRename(const std::vector<std::string>& inArgs)
{
	ResType type = 0;
	sLONG id = 0;
	if (inArgs.size() != 4)
		return Usage();
	if (!ParseTypeAndID(inArgs[1], inArgs[2], &type, &id))
		return 2;
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail(CannotOpenText(inArgs[0], store));
	VString name;
	name.FromUTF8(inArgs[3]);
	int16_t err = store.fStore->SetResourceName(type, id, name);
	if (err != kPseudoResOK)
		return Fail("cannot rename " + inArgs[1] + " " + inArgs[2] + " (" + std::to_string(err) + ")");
	return 0;
}

int CommandCheck(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1)
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail(CannotOpenText(inArgs[0], store));
	std::vector<std::pair<ResType, sLONG>> pairs;
	store.fStore->FixDuplicateResources({}, pairs);
	for (auto& [type, id] : pairs)
		std::printf("duplicate\t%s\t%d\n", TypeText(type).c_str(), int(id));
	return 0;
}

// The structure's store with a database object over it and its method list.
struct OpenDatabase : OpenStore {
	std::unique_ptr<VQzDatabase> fDatabase;
	~OpenDatabase() { fDatabase.reset(); }
};

std::string OpenWithMethods(const std::string& inPath, bool inReadOnly, OpenDatabase& outDatabase)
{
	if (!Open(inPath.c_str(), inReadOnly, outDatabase))
		return CannotOpenText(inPath, outDatabase);
	outDatabase.fDatabase = std::make_unique<VQzDatabase>(outDatabase.fStore->GetResourceDatabase());
	outDatabase.fDatabase->SetResourceContainer(outDatabase.fStore);
	if (!outDatabase.fDatabase->InitMethodList())
		return "the method list of " + inPath + " is damaged";
	return std::string();
}

// The text of the file as tokens; the methods named in the list (and inName), and names of
// nothing known followed by "(", become method calls.
VQzTokens* TokenizeFile(const std::string& inPath, VMethodList_resource* inList, const VString& inName, std::string& outError, CDBQzDatabase* inStructure,
	bool inDotSyntax)
{
	VString text;
	if (!ReadMethodTextFile(inPath, text)) {
		outError = "cannot read " + inPath;
		return nullptr;
	}
	VQzTokens* tokens = qzapp::TokenizeMethodText(text, inList, inName, outError, inStructure, inDotSyntax);
	if (!tokens)
		outError = inPath + " " + outError;
	return tokens;
}

int CommandMethodPut(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 3)
		return Usage();
	OpenDatabase db;
	if (std::string error = OpenWithMethods(inArgs[0], false, db); !error.empty())
		return Fail(error);
	VMethodList_resource* list = db.fDatabase->GetMethodList();
	VString name;
	name.FromUTF8(inArgs[1]);
	// A longer name is cut to the 31 characters the list keeps, as a rename cuts it.
	if (name.GetLength() > kMaxMethodNameLength)
		name.Truncate(kMaxMethodNameLength);
	MethodListEntry entry;
	if (name.IsEmpty() || !entry.SetName(name))
		return Fail("\"" + inArgs[1] + "\" can't name a method (characters of the Mac character set)");
	std::string error;
	VRefPtr<VQzTokens> tokens(TokenizeFile(inArgs[2], list, name, error, db.fStore->GetResourceDatabase(), qzapp::AcceptsDotSyntax(*db.fDatabase, db.fStore)), false);
	if (!tokens)
		return Fail(error);
	sLONG id = list->GetCodeIdByName(name);
	bool isNew = id == 0;
	if (isNew) {
		int16_t err = 0;
		id = db.fStore->GetUniqueID(kMethodCodeResType, &err);
		if (err != kPseudoResOK)
			return Fail("no code id is free (" + std::to_string(err) + ")");
	}
	// The code first: a list entry never names code that is not there.
	if (sWORD err = db.fDatabase->StoreMethodTokens(id, tokens.Get()); err != 0)
		return Fail("cannot store the code (" + std::to_string(err) + ")");
	if (isNew && list->AddMethod(id, entry) == 0)
		return Fail("cannot add the method to the list");
	if (list->GetLastSaveError() != 0)
		return Fail("cannot save the method list (" + std::to_string(list->GetLastSaveError()) + ")");
	return 0;
}

int CommandMethodGet(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 2)
		return Usage();
	OpenDatabase db;
	if (std::string error = OpenWithMethods(inArgs[0], true, db); !error.empty())
		return Fail(error);
	VString name;
	name.FromUTF8(inArgs[1]);
	sLONG id = db.fDatabase->GetMethodList()->GetCodeIdByName(name);
	if (id == 0)
		return Fail("no method " + inArgs[1]);
	sWORD err = 0;
	VRefPtr<VQzTokens> tokens(db.fDatabase->RetainMethodTokens(id, &err), false);
	if (!tokens)
		return Fail("cannot read the code of " + inArgs[1] + " (" + std::to_string(err) + ")");
	std::string error;
	if (!qzapp::UseMethodNames(db.fDatabase->GetMethodList(), VString(), error, db.fStore->GetResourceDatabase()))
		return Fail(error);
	std::printf("%s\n", qzapp::RenderMethodText(tokens.Get()).c_str());
	return 0;
}

int CommandMethodList(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1)
		return Usage();
	OpenDatabase db;
	if (std::string error = OpenWithMethods(inArgs[0], true, db); !error.empty())
		return Fail(error);
	VMethodList_resource* list = db.fDatabase->GetMethodList();
	for (sLONG n = 1, count = list->CountMethods(); n <= count; ++n) {
		MethodListEntry entry;
		VString name;
		if (!list->GetEntry(n, entry))
			continue;
		entry.GetName(name);
		std::printf("%s\t%d\n", name.ToUTF8().c_str(), int(entry.GetCodeID()));
	}
	return 0;
}

int CommandMethodRemove(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 2)
		return Usage();
	OpenDatabase db;
	if (std::string error = OpenWithMethods(inArgs[0], false, db); !error.empty())
		return Fail(error);
	VString name;
	name.FromUTF8(inArgs[1]);
	VMethodList_resource* list = db.fDatabase->GetMethodList();
	sLONG id = list->GetCodeIdByName(name);
	if (id == 0)
		return Fail("no method " + inArgs[1]);
	if (!list->DeleteMethod(id))
		return Fail("cannot remove " + inArgs[1] + " from the list");
	if (!db.fDatabase->DeleteMethodResources(id))
		return Fail("cannot remove the code of " + inArgs[1]);
	return 0;
}

int CommandDatabaseMethodSet(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 3)
		return Usage();
	sLONG slot = FindDatabaseMethodNumber(VString(inArgs[1].c_str()));
	if (slot == 0)
		return Fail("no database method " + inArgs[1]);
	OpenDatabase db;
	if (std::string error = OpenWithMethods(inArgs[0], false, db); !error.empty())
		return Fail(error);
	std::string error;
	VRefPtr<VQzTokens> tokens(TokenizeFile(inArgs[2], db.fDatabase->GetMethodList(), VString(), error, db.fStore->GetResourceDatabase(), qzapp::AcceptsDotSyntax(*db.fDatabase, db.fStore)), false);
	if (!tokens)
		return Fail(error);
	if (sWORD err = db.fDatabase->SetDatabaseMethodCode(slot, tokens.Get()); err != 0)
		return Fail("cannot store " + inArgs[1] + " (" + std::to_string(err) + ")");
	return 0;
}

// Each form list ('TFQz'), or the one of --list ID: its count, current input and output forms,
// then each record in stored order with its access and design groups as a form's information
// reads them and as they are stored. A count that passes the block marks the list "damaged";
// only its whole records are read.
int CommandForms(const std::vector<std::string>& inArgs)
{
	sLONG only = 0;
	if (inArgs.size() == 3 && inArgs[1] == "--list") {
		if (!ParseID(inArgs[2], &only))
			return Usage();
	} else if (inArgs.size() != 1) {
		return Usage();
	}
	OpenStore store;
	if (!Open(inArgs[0].c_str(), true, store))
		return Fail(CannotOpenText(inArgs[0], store));
	std::vector<sLONG> ids;
	if (only != 0) {
		ids.push_back(only);
	} else if (std::unique_ptr<std::vector<sLONG>> listed(store.fStore->NewResourceIDList(kFormListResType)); listed) {
		ids = *listed;
	}
	for (sLONG id : ids) {
		VBlobWithPtr blob;
		bool swap = false;
		if (store.fStore->GetResourceIntoValue(kFormListResType, id, 0, blob, &swap) != kPseudoResOK)
			return Fail("no form list " + std::to_string(id));
		const uBYTE* bytes = static_cast<const uBYTE*>(blob.GetDataPtr());
		std::vector<uBYTE> block(bytes, bytes + blob.GetSize());
		if (swap)
			SwapFormListResource(block.data(), block.size(), true);
		VFormList_resource list(nullptr, nullptr, nullptr, std::move(block), id);
		std::printf("list %d\tforms %d\tinput %d\toutput %d%s\n", int(id), int(list.GetStoredCount()), int(list.GetInputFormID()), int(list.GetOutputFormID()), list.IsDamaged() ? "\tdamaged" : "");
		for (int32_t n = 1; n <= list.CountForms(); ++n) {
			VFormInfo form;
			if (!list.GetFormInfoAt(n, form))
				continue;
			const uBYTE* record = list.GetRecordAt(n);
			std::printf("%d\t%s\tid %d\tmethod %d\taccess %d stored %d\tdesign %d stored %d\n", int(n), form.fName.ToUTF8().c_str(), int(form.fID), int(form.fMethodID),
				int(form.fAccessGroup), int(GetFormRecordLong(record, kFormRecordAccessGroupOffset)), int(form.fDesignGroup), int(GetFormRecordLong(record, kFormRecordDesignGroupOffset)));
		}
	}
	return 0;
}

struct Command {
	const char* fGroup; // null for a command of its own
	const char* fName;
	int (*fRun)(const std::vector<std::string>& inArgs);
};

// Later commands (whole applications, methods) are rows of this table.
const Command kCommands[] = {
	{ nullptr, "new", CommandNew },
	{ "res", "list", CommandList },
	{ "res", "get", CommandGet },
	{ "res", "put", CommandPut },
	{ "res", "rm", CommandRemove },
	{ "res", "rename", CommandRename },
	{ "res", "check", CommandCheck },
	{ "res", "export", CommandExport },
	{ "res", "import", CommandImport },
	{ "method", "put", CommandMethodPut },
	{ "method", "get", CommandMethodGet },
	{ "method", "list", CommandMethodList },
	{ "method", "rm", CommandMethodRemove },
	{ "dbmethod", "set", CommandDatabaseMethodSet },
	{ nullptr, "forms", CommandForms },
	{ nullptr, "library", CommandLibrary },
	{ nullptr, "build", CommandBuild },
	{ nullptr, "extract", CommandExtract },
	{ "menus", "--design", CommandDesignMenus },
	{ nullptr, "menus", CommandMenus },
	{ nullptr, "convert", CommandConvert },
	{ nullptr, "legacy-dump", CommandLegacyDump },
	{ nullptr, "query-file", CommandQueryFile },
	{ "open", "--full", CommandOpenFull },
	{ nullptr, "open", CommandOpen },
	{ nullptr, "verify", CommandVerify },
	{ nullptr, "verify-data", CommandVerifyData },
	{ nullptr, "compact", CommandCompactData },
	{ nullptr, "analyze", CommandAnalyzeData },
	{ nullptr, "maintenance", CommandMaintenance },
	{ nullptr, "print", CommandPrint },
	{ nullptr, "locate", CommandLocate },
	{ nullptr, "serve", CommandServe },
	{ nullptr, "connect", CommandConnect },
	{ nullptr, "remote", CommandRemote },
	{ nullptr, "monitor", CommandMonitor },
	{ nullptr, "prefs", CommandPrefs },
	{ nullptr, "archive", CommandArchive },
	{ nullptr, "backup", CommandBackup },
	{ nullptr, "restore", CommandRestore },
	{ nullptr, "journal", CommandJournal },
	{ nullptr, "styles", CommandStyles },
	{ nullptr, "users", CommandUsers },
	{ nullptr, "plugins", CommandPlugins },
	{ nullptr, "ie", CommandImportExport },
	{ "iff", "dump", CommandIffDump },
	{ "labels", "place", CommandLabelsPlace },
	{ "report", "dump", CommandReportDump },
	{ "report", "copy", CommandReportCopy },
	{ "report", "run", CommandReportRun },
	{ nullptr, "oldpaint", CommandOldPaint },
	{ nullptr, "picture", CommandPicture },
};

} // namespace

int qzapp::Fail(const std::string& inMessage)
{
	std::fprintf(stderr, "qzapp: %s\n", inMessage.c_str());
	return 1;
}

qzapp::OpenStore::~OpenStore()
{
	if (fStore)
		fStore->CloseAndDelete(fFlush);
}

bool qzapp::Open(const char* inPath, bool inReadOnly, OpenStore& outStore)
{
	VRefPtr<VFile> file(new VFile(VString(inPath)), false);
	if (!file->Exists())
		return false;
	outStore.fStore = outStore.fManager.OpenDBQz(file.Get(), nullptr, inReadOnly);
	outStore.fFlush = !inReadOnly;
	// A file this user may not write opens read-only: each change then answers the store's
	// own refusal (-8) rather than no store at all.
	if (!outStore.fStore && !inReadOnly && access(inPath, W_OK) != 0) {
		outStore.fStore = outStore.fManager.OpenDBQz(file.Get(), nullptr, true);
		outStore.fFlush = false;
	}
	outStore.fInUse = !outStore.fStore && DBQzFileLock::IsInUse(inPath, inReadOnly);
	return outStore.fStore != nullptr;
}

std::string qzapp::CannotOpenText(const std::string& inPath, const OpenStore& inStore)
{
	std::string text = "cannot open the resources of " + inPath;
	if (inStore.fInUse)
		text += ": the file is in use by another process (engine error 1508)";
	return text;
}

namespace {

// The names the tokenizer reads method text with, kept across calls: a name is listed once.
VListCodeDatabase& CodeNames()
{
	static VListCodeDatabase sNames;
	return sNames;
}

} // namespace

void qzapp::UsePluginNames(const std::string& inFolder)
{
	auto useManifest = [](const std::string& inPath) {
		VQzPluginManifest manifest;
		if (!ReadManifestFile(inPath, manifest))
			return;
		std::vector<PluginCommandEntry> commands;
		for (size_t i = 0; i < manifest.GetCommands().size(); ++i)
			ParsePluginCommandSyntax(int16_t(manifest.GetId()), int16_t(i + 1), manifest.GetCommands()[i].fSyntax, false, commands);
		for (const PluginCommandEntry& command : commands)
			CodeNames().AddPluginCommand(command.fPluginNumber, command.fCommandNumber, command.fName);
	};
	std::error_code ec;
	for (const auto& bundle : std::filesystem::directory_iterator(inFolder, ec))
		useManifest((bundle.path() / "Contents" / "manifest.json").string());
	// The built-in test plug-in, asked for by a "QzTestPlugin" file in "Plugins" beside it.
	if (std::filesystem::is_regular_file(std::filesystem::path(inFolder).parent_path() / "Plugins" / "QzTestPlugin", ec)) {
		VString resources;
		VProcess::GetResourcesFolderPath(resources);
		useManifest((std::filesystem::path(resources.ToUTF8()) / "TestPluginManifest.json").string());
	}
}

bool qzapp::UseMethodNames(VMethodList_resource* inList, const VString& inName, std::string& outError, CDBQzDatabase* inStructure, bool inDotSyntax)
{
	VListCodeDatabase& names = CodeNames();
	for (sLONG n = 1, count = inList ? inList->CountMethods() : 0; n <= count; ++n) {
		MethodListEntry entry;
		VString name;
		if (inList->GetEntry(n, entry)) {
			entry.GetName(name);
			names.AddMethod(name);
		}
	}
	if (!inName.IsEmpty())
		names.AddMethod(inName);
	// Field and table references of the text name the structure's own; they are added once.
	static bool tablesAdded = false;
	if (inStructure && !tablesAdded) {
		VQzDatabase tables(inStructure);
		if (tables.BuildTableProxies()) {
			AddStructureCodeNames(&tables, names);
			tablesAdded = true;
		}
	}
	names.SetAcceptsDotSyntax(inDotSyntax);
	// The language qzlang and the runtime read method text with: commands, constants, keywords.
	if (!UseLanguageForMethodText(&names)) {
		outError = "cannot start the language (grammar file or texts missing)";
		return false;
	}
	return true;
}

VQzTokens* qzapp::TokenizeMethodText(const VString& inText, VMethodList_resource* inList, const VString& inName, std::string& outError, CDBQzDatabase* inStructure,
	bool inDotSyntax)
{
	if (!UseMethodNames(inList, inName, outError, inStructure, inDotSyntax))
		return nullptr;
	return TokenizeWithNamesInUse(inText, outError);
}

VQzTokens* qzapp::TokenizeWithNamesInUse(const VString& inText, std::string& outError)
{
	int32_t result = 0;
	VQzTokens* tokens = TokenizeText(inText, 0, &result);
	if (!tokens)
		outError = "can't be tokenized (" + std::to_string(result) + ")";
	return tokens;
}

std::string qzapp::RenderMethodText(const VQzTokens* inTokens)
{
	VString text;
	inTokens->GetText(0, text);
	std::string out = text.ToUTF8();
	for (char& c : out)
		if (c == '\r')
			c = '\n';
	return out;
}

int main(int argc, char** argv)
{
	std::vector<std::string> args(argv + 1, argv + argc);
	if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
		return Usage(stdout);
	for (const Command& command : kCommands) {
		size_t skip = command.fGroup ? 2 : 1;
		if (args.size() < skip)
			continue;
		if (command.fGroup ? (args[0] == command.fGroup && args[1] == command.fName) : args[0] == command.fName)
			return command.fRun(std::vector<std::string>(args.begin() + long(skip), args.end()));
	}
	return Usage();
}
