#pragma once

// qzapp build SRC OUT: an application's files from its source folder (build.cpp).
// qzapp extract APP.QzB DIR: the source folder back from a built structure (extract.cpp).
// Both answer the tool's exit status: 0 done, 1 refused (the reason on standard error), 2 a
// wrong command line.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "resources/CPseudoResManager.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

int CommandBuild(const std::vector<std::string>& inArgs);
int CommandExtract(const std::vector<std::string>& inArgs);
// qzapp open STRUCTURE [DATA]: opens the application's files and tells what was decided (open.cpp).
int CommandOpen(const std::vector<std::string>& inArgs);
int CommandPlugins(const std::vector<std::string>& inArgs);
int CommandOpenFull(const std::vector<std::string>& inArgs);
class VQzDatabase_application_impl;
namespace ulmo {
class VProcess;
}
class VQzTask;
// The application of the files (structure [data]) opened as the program opens it, in process 1
// of a headless program: inWork's answer (the database null when the open failed) is the exit
// status (startup.cpp). With inWindowInput the window server's input reaches the program's
// windows (a display's mouse and keys).
// The program's process object named as the program's, and the language started; false (said
// on standard error) when the language cannot start.
bool StartProgramRuntime(ulmo::VProcess& ioProgram);
int RunInApplicationProcess(const std::vector<std::string>& inFiles, const std::function<int(VQzDatabase_application_impl*, VQzTask*)>& inWork, bool inWindowInput = false);
int CommandPrint(const std::vector<std::string>& inArgs);
// qzapp locate PATH [--data DATA]: the files the start-up would open (locate.cpp).
int CommandLocate(const std::vector<std::string>& inArgs);
int CommandVerify(const std::vector<std::string>& inArgs);
int CommandVerifyData(const std::vector<std::string>& inArgs);
int CommandMaintenance(const std::vector<std::string>& inArgs);
int CommandCompactData(const std::vector<std::string>& inArgs);
int CommandAnalyzeData(const std::vector<std::string>& inArgs);
int CommandServe(const std::vector<std::string>& inArgs);
int CommandConnect(const std::vector<std::string>& inArgs);
int CommandRemote(const std::vector<std::string>& inArgs);
int CommandMonitor(const std::vector<std::string>& inArgs);
// qzapp menus APP.QzB: every menu bar and menu of the structure as JSON (menus.cpp).
int CommandMenus(const std::vector<std::string>& inArgs);
// qzapp menus --design: the six design menu bars as JSON (designmenus.cpp).
int CommandDesignMenus(const std::vector<std::string>& inArgs);
// qzapp convert OLD.QzB [--replaced DIR]: an older structure converted (convert.cpp).
int CommandConvert(const std::vector<std::string>& inArgs);
// qzapp legacy-dump FILE: a legacy data file's tables and records as JSON lines (legacydump.cpp).
int CommandLegacyDump(const std::vector<std::string>& inArgs);
// qzapp query-file FILE [--main-table N]: a binary or JSON query file's JSON query (queryfile.cpp).
int CommandQueryFile(const std::vector<std::string>& inArgs);
// qzapp library FILE.QzB [--read-only]: the structure read as a library, as JSON (library.cpp).
int CommandLibrary(const std::vector<std::string>& inArgs);
// qzapp prefs FILE get PATH | set PATH VALUE: a value of an XML preference file (prefs.cpp).
// qzapp archive create|list|extract: backup archives written, listed and extracted (archive.cpp).
int CommandArchive(const std::vector<std::string>& inArgs);
// qzapp backup settings|next|journal: a structure's backup settings, schedule and journal (backup.cpp).
int CommandBackup(const std::vector<std::string>& inArgs);
int CommandRestore(const std::vector<std::string>& inArgs);
int CommandJournal(const std::vector<std::string>& inArgs);
int CommandPrefs(const std::vector<std::string>& inArgs);
// qzapp styles APP.QzB list|add|rename|rm|import-stlx: the structure's style sheets (styles.cpp).
int CommandStyles(const std::vector<std::string>& inArgs);
// qzapp users APP.QzB list|add-user|add-group|member|passwd|grant|schema|login|verify|rm: the
// structure's users and groups (users.cpp).
int CommandUsers(const std::vector<std::string>& inArgs);
// qzapp ie probe FILE: the import engine that accepts a file, its columns and records; qzapp
// ie export|import: the runs without dialog over an application (ie.cpp).
int CommandImportExport(const std::vector<std::string>& inArgs);
// qzapp ie dialog: the runs with their editor, answered by a script (iedialog.cpp).
int CommandImportExportDialog(const std::vector<std::string>& inArgs);
// qzapp iff dump FILE: the chunks of an IFF file with their depths, sizes and group types, and
// its byte order (iff.cpp).
int CommandIffDump(const std::vector<std::string>& inArgs);
// qzapp labels place FILE.qzlb [--records N] [--last-page P]: the pages, columns, rows and
// rectangles of a label document's labels (labels.cpp).
int CommandLabelsPlace(const std::vector<std::string>& inArgs);
// qzapp report dump FILE.qzqr: the report document as JSON; qzapp report copy IN OUT: loaded
// and saved through a report controller; qzapp report run APP FILE.qzqr OUT: the report run
// over all records of its table (report.cpp).
int CommandReportDump(const std::vector<std::string>& inArgs);
int CommandReportCopy(const std::vector<std::string>& inArgs);
int CommandReportRun(const std::vector<std::string>& inArgs);
// Older-toolkit painter operations of a JSON script (oldpaint.cpp).
int CommandOldPaint(const std::vector<std::string>& inArgs);
int CommandPicture(const std::vector<std::string>& inArgs);

namespace ulmo {
class VValueBag;
}
class CDBQzDatabase;
class CPseudoResContainer;
class VFilterManager_resource;
class VMethodList_resource;
class VDBLanguageContext;
class VQzDatabase;
class VQzTokens;

#include <filesystem>

namespace qzapp {

// A structure's resource store opened on its own, closed cleanly (counter and deletion log
// written) when it goes.
struct OpenStore {
	CPseudoResManager fManager;
	CPseudoResDBQz* fStore = nullptr;
	bool fFlush = false;
	bool fInUse = false; // the open failed because another process holds the file
	~OpenStore();
};
// The reason on standard error; answers the exit status 1.
int Fail(const std::string& inMessage);
// The language error a run of commands outside any method raised: the context's code, else
// the last error left on the task (only a method's run sets the code); 0 when none.
int16_t RaisedLanguageError(VDBLanguageContext* inContext);
// A file this user may not write opens read-only.
bool Open(const char* inPath, bool inReadOnly, OpenStore& outStore);
std::string CannotOpenText(const std::string& inPath, const OpenStore& inStore);

// The menus of a source folder's menus.xml stored in a structure: given numbers kept, missing
// ones new, links renumbered; and the structure's menus written back as menus.xml (nothing
// when it has none).
void StoreMenus(const std::filesystem::path& inStructure, const std::filesystem::path& inMenusXML);
void WriteMenus(const std::filesystem::path& inStructure, const std::filesystem::path& inFolder);

// Why a build or an extraction stops.
struct Refusal {
	std::string fMessage;
};

ulmo::VString Text(const std::string& inUTF8);
// Runs a command's body: a refusal or a file-system error is written on standard error and
// answers 1; otherwise 0.
int RunBody(const std::function<void()>& inBody);

// Installs the language as qzlang and the runtime read method text (UseLanguageForMethodText:
// commands, constants, keywords) with the method names the list holds (and inName), the tables
// and fields of the structure when given, and object notation when inDotSyntax. False with the
// reason when the language cannot start.
bool UseMethodNames(VMethodList_resource* inList, const ulmo::VString& inName, std::string& outError, CDBQzDatabase* inStructure = nullptr,
	bool inDotSyntax = false);
// The commands of the plug-in bundles of the folder (their manifests; nothing is loaded), and
// of the built-in test plug-in when it is asked for beside the folder, are named in the method
// texts tokenized from now on.
void UsePluginNames(const std::string& inFolder);
// The text of method code, lines ended by LF (names as UseMethodNames installed them).
std::string RenderMethodText(const VQzTokens* inTokens);
// Method text (lines separated by CR) as tokens; calls to the methods the list names (and to
// inName) become method calls. Null with the reason when the text does not tokenize.
VQzTokens* TokenizeMethodText(const ulmo::VString& inText, VMethodList_resource* inList, const ulmo::VString& inName, std::string& outError, CDBQzDatabase* inStructure = nullptr,
	bool inDotSyntax = false);
// Whether the structure's methods are read with object notation, as the database answers once
// open: its stored settings' "accept_dot_syntax", else by the structure's format (build.cpp).
bool AcceptsDotSyntax(VQzDatabase& ioDatabase, CPseudoResContainer* inStore);
// The same with the names UseMethodNames installed last: a build installs them once for all its texts.
VQzTokens* TokenizeWithNamesInUse(const ulmo::VString& inText, std::string& outError);

// The choice lists of structure.xml's "choice_list" elements (name, id), each read from
// lists/NAME.json as a list's JSON description (lists.cpp).
struct ChoiceListSource {
	std::string fName;
	ulmo::sLONG fID = 0;
	std::vector<uint8_t> fImage; // the list BLOB form
};
std::vector<ChoiceListSource> ReadChoiceLists(const ulmo::VValueBag& inDefinition, const std::filesystem::path& inSource);
// As 'List' ID and the index 'LEQz' 0; false with the reason.
bool StoreChoiceLists(CPseudoResContainer* inStore, const std::vector<ChoiceListSource>& inLists, std::string& outMessage);
// lists/NAME.json for each stored list, and its "choice_list" element in the definition.
void ExtractChoiceLists(CPseudoResContainer* inStore, ulmo::VValueBag& ioDefinition, const std::filesystem::path& inFolder);

// The named entry filters of structure.xml's "filter" elements (name, value), in order; a
// filter without a name or a repeated name is refused (filters.cpp).
ulmo::VRefPtr<VFilterManager_resource> ReadFilters(const ulmo::VValueBag& inDefinition);
// As 'STQz' 0 (nothing for no filter); false with the reason.
bool StoreFilters(CPseudoResContainer* inStore, const VFilterManager_resource& inFilters, std::string& outMessage);
// A "filter" element in the definition for each stored filter.
void ExtractFilters(CPseudoResContainer* inStore, ulmo::VValueBag& ioDefinition);

} // namespace qzapp
