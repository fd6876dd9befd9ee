// qzlang run [--method NAME=FILE ...] FILE [ARG ...]
// qzlang run --structure FILE.QzB NAME [ARG ...]
// Runs FILE as a project method in a fresh interpreted process of a bare database (no
// tables), the ARGs as text parameters $1, $2 ..., then prints every variable the run left
// set, one a line as name=value sorted by name, and $0 for the method's result. The
// processes and workers the method leaves running are killed and waited for at its end. A run that
// ends with a language error prints "error N" last and exits with status 1. With --mac
// (before run) the database keeps its texts in the Mac character set. With --transform the
// methods run after object notation is rewritten into command calls; the variables the
// rewrite makes are left out of the listing. With --walk every method runs through the token
// walk, none compiled. With --structure the method NAME of the structure's
// method list runs, in a database object over the structure, and calls the structure's other
// methods; an unknown NAME ends with error -10508. When the structure's data file (NAME.QzD
// beside FILE.QzB) exists, the methods read and write its records; with --writable the
// structure's resources open for writing, so that code and attributes may change. qzlang run --each [--method ...] FILE...
// [-- ARG ...] runs each FILE as a run of its own with the same ARGs, its listing followed by
// "=== exit N" (each.h): tables of many small methods start the language once. The spell
// checker runs over Hunspell in the interface's language, with --dictionaries FOLDER as the
// database's Resources folder (its dictionaries in FOLDER/Hunspell/).

#include "each.h"

#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "backup/JournalServices.h"
#include "database/access/CDBQzContextOwner.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VProcessContexts.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/VStructureManagers.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/MethodTextCheck.h"
#include "language/interpreter/MethodTokenVerification.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/VQzObjectSyntaxToCommandsTransform.h"
#include "language/objectsyntax/VQzParser.h"
#include "language/objects/VQzVariables.h"
#include "spellcheck/VHunSpellCheckerClient.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"
#include "language/tokens/MethodTextFile.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "language/tokens/VQzTokenIterator.h"
#include "values/tokens/VQzTokens.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VFile.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VProcess.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzFileLock.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/formats/NumberText.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

std::string FormatReal(double inValue)
{
	return FormatRealText(inValue, '.').ToUTF8();
}

std::string FormatDate(int16_t inDay, int16_t inMonth, int16_t inYear)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%04d-%02d-%02d", inYear, inMonth, inDay);
	return text;
}

std::string FormatTime(int32_t inSeconds)
{
	char text[32];
	const char* sign = inSeconds < 0 ? "-" : "";
	int64_t seconds = std::llabs(int64_t(inSeconds));
	std::snprintf(text, sizeof(text), "%s%02lld:%02lld:%02lld", sign, (long long)(seconds / 3600), (long long)(seconds / 60 % 60), (long long)(seconds % 60));
	return text;
}

std::string FormatValue(VDBLanguageContext* inContext, const LanguageValue& inValue);

// "blob(SIZE):" and the first 64 bytes in hexadecimal, "..." when there are more.
std::string FormatBlob(MemHandle inHandle)
{
	constexpr int32_t kShownBytes = 64;
	int32_t size = GetMemHandleSize(inHandle);
	std::string text = "blob(" + std::to_string(size) + "):";
	static const char kDigits[] = "0123456789abcdef";
	for (int32_t i = 0; i < size && i < kShownBytes; ++i) {
		auto byte = static_cast<unsigned char>((*inHandle)[i]);
		text += kDigits[byte >> 4];
		text += kDigits[byte & 15];
	}
	if (size > kShownBytes)
		text += "...";
	return text;
}

std::string FormatArray(VDBLanguageContext* inContext, const LanguageValue& inArray)
{
	int32_t count = GetLanguageArraySize(inArray);
	std::string text = "[";
	for (int32_t i = 1; i <= count; ++i) {
		StLanguageValue element;
		bool owned = false;
		if (GetLanguageArrayElement(inArray, i, 0, element.Get(), &owned, true) != kLvOK) {
			element->fKind = lkUndefined;
			owned = true;
		}
		if (i > 1)
			text += ";";
		text += FormatValue(inContext, element.Get());
		if (!owned)
			element->fKind = lkUndefined; // a view of the array's storage
	}
	return text + "]";
}

std::string FormatValue(VDBLanguageContext* inContext, const LanguageValue& inValue)
{
	switch (inValue.fKind) {
		case lkReal:
			return FormatReal(CellGet<double>(&inValue, kValueOffset));
		case lkInteger:
			return std::to_string(CellGet<int16_t>(&inValue, kValueOffset));
		case lkLongInteger:
			return std::to_string(CellGet<int32_t>(&inValue, kValueOffset));
		case lkInt64:
			return std::to_string(CellGet<int64_t>(&inValue, kValueOffset));
		case lkBoolean:
			return inValue.fPayload[0] ? "True" : "False";
		case lkTime:
			return FormatTime(CellGet<int32_t>(&inValue, kValueOffset));
		case lkDate:
			return FormatDate(CellGet<int16_t>(&inValue, kDateDayOffset), CellGet<int16_t>(&inValue, kDateMonthOffset), CellGet<int16_t>(&inValue, kDateYearOffset));
		case lkUndefined:
			return "";
		case lkBlob:
			return FormatBlob(GetCellHandle(inValue, kBlobHandleOffset));
		case lkObject:
		case lkCollection: {
			VJSONWriterQz writer(inContext, 0);
			VString json;
			if (writer.StringifyValue(inValue, json) != VE_OK)
				return "?";
			return json.ToUTF8();
		}
		default:
			break;
	}
	if (IsTextKind(inValue.fKind)) {
		VString text;
		LanguageValueToString(inValue, text);
		return text.ToUTF8();
	}
	if (IsArrayKind(inValue.fKind) && inValue.fKind != lkTwoDimArray)
		return FormatArray(inContext, inValue);
	return "<kind " + std::to_string(inValue.fKind) + ">";
}

bool sTransform = false;
bool sWalked = false; // --walked: the lines each method leaves to the token walk, told on stderr
std::string sDictionaries; // --dictionaries: the folder whose Hunspell/ holds the dictionaries
std::string sStructure; // --structure: the structure file whose methods run
bool sStructureWritable = false; // --writable: its resources (code, method list) may change

// The rewrite keeps each statement on its source line, several statements of a line joined by
// empty unparsed lines, and a block's keyword after the end of its last statement; the
// interpreter runs one statement a buffer, so the run gives each statement its own.
VQzTokens* SplitStatements(const VQzTokens& inTokens)
{
	VRefPtr<VQzTokens> split(NewEmptyTokens(), false);
	VQzFormulaBuilder builder;
	auto flush = [&]() -> bool {
		MemHandle buffer = builder.MakeFormulaHandle();
		builder.Clear();
		return buffer && split->AppendBuffer(buffer);
	};
	for (int32_t n = 1; n <= inTokens.GetCount(); ++n) {
		bool first = true;
		for (VQzTokenIterator it(inTokens.GetBuffer(n)); it.HasToken(); it.Next()) {
			const TokenRecord& token = it.GetToken();
			if (token.Kind() == TokenUnparsedLine || (!first && IsKeywordTokenKind(token.Kind()))) {
				if (!flush())
					return nullptr;
				first = token.Kind() == TokenUnparsedLine;
				if (first)
					continue;
			}
			first = false;
			if (!builder.AppendToken(token))
				return nullptr;
		}
		if (!flush())
			return nullptr;
	}
	return split.Forget();
}

bool IsRewriteVariable(const std::string& inName)
{
	for (const char* prefix : { kAutoIteratorPrefix, kAutoMutexPrefix }) {
		std::string local = std::string("$") + prefix;
		if (inName.compare(0, local.size(), local) == 0)
			return true;
	}
	return false;
}

// Variables that were made or assigned after the counters were taken.
void CollectVariables(VDBLanguageContext* inContext, VQzVariables* inTable, const std::map<std::string, uint32_t>& inBefore, const std::string& inPrefix, std::map<std::string, std::string>& ioLines)
{
	if (!inTable)
		return;
	for (size_t i = 0; i < inTable->GetCount(); ++i) {
		const VQzVariable* variable = inTable->GetVariableAt(i);
		std::string name = variable->GetName().ToUTF8();
		auto before = inBefore.find(name);
		if (before != inBefore.end() && before->second == variable->GetCounter())
			continue;
		// Locals may be kept with or without their "$".
		if (!inPrefix.empty() && name.compare(0, inPrefix.size(), inPrefix) == 0)
			name.erase(0, inPrefix.size());
		if (sTransform && IsRewriteVariable(inPrefix + name))
			continue;
		ioLines[inPrefix + name] = FormatValue(inContext, variable->GetCell());
	}
}

// A bare database whose project methods are the method files given on the command line.
class RunDatabase : public VQzDatabase {
public:
	explicit RunDatabase(CDBQzDatabase* inEngine = nullptr)
		: VQzDatabase(inEngine)
	{}

	void AddMethodCode(const std::string& inName, VQzTokens* inCode)
	{
		sLONG id = sLONG(fCode.size() + 1);
		fCode.emplace_back(inCode, false);
		VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(this, id, VString(inName.c_str())), false);
		AddMethod(method.Get());
	}

	VQzTokens* RetainMethodCode(sLONG inMethodID, sWORD* outError) override
	{
		if (fCode.empty())
			return VQzDatabase::RetainMethodCode(inMethodID, outError);
		if (inMethodID < 1 || inMethodID > sLONG(fCode.size())) {
			*outError = kErrorNoMethod;
			return nullptr;
		}
		*outError = 0;
		return RetainRefCountable(fCode[size_t(inMethodID - 1)].Get());
	}
	bool IsMethodCodeCurrent(sLONG inMethodID, const VQzTokens* inCode) const override
	{
		if (fCode.empty())
			return VQzDatabase::IsMethodCodeCurrent(inMethodID, inCode);
		return inCode && inMethodID >= 1 && inMethodID <= sLONG(fCode.size()) && fCode[size_t(inMethodID - 1)].Get() == inCode;
	}

private:
	std::vector<VRefPtr<VQzTokens>> fCode;
};

// The counters of a table's variables, to tell what a run set.
std::map<std::string, uint32_t> Counters(VQzVariables* inTable)
{
	std::map<std::string, uint32_t> counters;
	for (size_t i = 0; inTable && i < inTable->GetCount(); ++i)
		counters[inTable->GetVariableAt(i)->GetName().ToUTF8()] = inTable->GetVariableAt(i)->GetCounter();
	return counters;
}

} // namespace

namespace {

// The dictionaries of the run: those of --dictionaries, as a database's own.
class VRunDictionaryFolder final : public ISpellChecker_ApplicationIntf {
public:
	bool GetDictionaryFolderPath(VString& outPosixPath) override
	{
		outPosixPath = VString(sDictionaries.c_str());
		return !sDictionaries.empty();
	}
};

void StartSpellChecker()
{
	static VHunSpellClientCreator sSpellClients;
	static VRunDictionaryFolder sFolder;
	VSpellChecker& spelling = VSpellChecker::Get();
	spelling.SetHunSpellClientCreator(&sSpellClients);
	VSpellChecker::SetApplicationInterface(&sFolder);
	(void)spelling.Init();
	if (VIntlMgr* intl = VIntlMgr::GetDefaultMgr())
		spelling.SetDialectCode(intl->GetDialectCode());
}

} // namespace

static int RunUsage()
{
	std::fprintf(stderr, "usage: qzlang run [--walk] [--walked] [--dictionaries FOLDER] [--method NAME=FILE ...] FILE [ARG ...]\n       qzlang run --each [--method NAME=FILE ...] FILE ... [-- ARG ...]\n       qzlang run [--writable] --structure FILE.QzB NAME [ARG ...]\n");
	return 2;
}

// Runs the method file argv[i] in process 1 of a scheduler of its own; answers the exit status.
static int RunInProcessOne(const std::vector<std::pair<std::string, std::string>>& methods, int argc, char** argv, int i, VListCodeDatabase& ioCodeDatabase, bool inUnicode);

// Tokenizes the method files and runs the first in the calling process; prints what it set.
static int RunMethodFiles(const std::vector<std::pair<std::string, std::string>>& methods, int argc, char** argv, int i, VListCodeDatabase& ioCodeDatabase, bool inUnicode);

int RunMethodCommand(int argc, char** argv, VListCodeDatabase& ioCodeDatabase, bool inUnicode)
{
	std::vector<std::pair<std::string, std::string>> methods;
	bool each = false;
	int i = 1;
	for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
		std::string option = argv[i];
		if (option == "--method" && i + 1 < argc) {
			std::string spec = argv[++i];
			size_t equal = spec.find('=');
			if (equal == std::string::npos || equal == 0) {
				std::fprintf(stderr, "qzlang: --method wants NAME=FILE\n");
				return 2;
			}
			methods.emplace_back(spec.substr(0, equal), spec.substr(equal + 1));
		} else if (option == "--each") {
			each = true;
		} else if (option == "--transform") {
			sTransform = true;
		} else if (option == "--walk") {
			SetMethodCompilationEnabled(false);
		} else if (option == "--walked") {
			sWalked = true;
		} else if (option == "--structure" && i + 1 < argc) {
			sStructure = argv[++i];
		} else if (option == "--writable") {
			sStructureWritable = true;
		} else if (option == "--dictionaries" && i + 1 < argc) {
			sDictionaries = argv[++i];
		} else {
			return RunUsage();
		}
	}
	if (i >= argc || (!sStructure.empty() && !methods.empty()) || (each && !sStructure.empty()))
		return RunUsage();
	// The program's process object, as the program has it: the methods find its folders (the
	// resources with the property list, the preferences).
	VProcess program;
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	for (auto& method : methods)
		ioCodeDatabase.AddMethod(VString(method.first.c_str()));
	// The language qzapp build stores method text with.
	(void)UseLanguageForMethodText(&ioCodeDatabase);

	if (!each)
		return RunInProcessOne(methods, argc, argv, i, ioCodeDatabase, inUnicode);
	// The files, then after "--" the parameters every run gets.
	char** end = std::find(argv + i, argv + argc, std::string("--"));
	std::vector<std::string> files(argv + i, end);
	return RunEachInChild(files, [&](const std::string& inFile) {
		std::vector<char*> arguments = { argv[0], const_cast<char*>(inFile.c_str()) };
		if (end != argv + argc)
			arguments.insert(arguments.end(), end + 1, argv + argc);
		return RunInProcessOne(methods, int(arguments.size()), arguments.data(), 1, ioCodeDatabase, inUnicode);
	});
}

static int RunInProcessOne(const std::vector<std::pair<std::string, std::string>>& methods, int argc, char** argv, int i, VListCodeDatabase& ioCodeDatabase, bool inUnicode)
{
	// The method runs in process 1, a cooperative process of the main-task scheduler, as the
	// application's own methods do. Its stack is the main thread's size: deep recursion of
	// methods behaves as before.
	VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	VQzScheduler::InstallMainTaskScheduler(events.Get());
	StartSpellChecker();
	int status = 1;
	sLONG process = NewLanguageProcess([&](VQzTask*, IRefCountable*) { status = RunMethodFiles(methods, argc, argv, i, ioCodeDatabase, inUnicode); }, 8 * 1024 * 1024, VString("Application process"), kApplicationProcessType, 0, nullptr);
	if (process == 1)
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	else
		std::fprintf(stderr, "qzlang: cannot start process 1\n");
	// The client saves the words learnt.
	VSpellChecker::Get().Deinit();
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
	return status;
}

static int RunMethodFiles(const std::vector<std::pair<std::string, std::string>>& methods, int argc, char** argv, int i, VListCodeDatabase& ioCodeDatabase, bool inUnicode)
{
	// With its data file, the structure's records: the engine opens both files together.
	VRefPtr<CDBQzDatabase> engine;
	struct CloseEngine {
		VRefPtr<CDBQzDatabase>& fEngine;
		~CloseEngine()
		{
			if (fEngine)
				fEngine->Close();
		}
	} closeEngine{ engine };
	// With a structure: its store stays open for the run, closed without writing.
	CPseudoResManager resources;
	CPseudoResDBQz* store = nullptr;
	struct CloseStore {
		CPseudoResDBQz*& fStore;
		~CloseStore()
		{
			if (fStore)
				fStore->CloseAndDelete(false);
		}
	} closeStore{ store };
	if (!sStructure.empty()) {
		VRefPtr<VFile> file(new VFile(VString(sStructure.c_str())), false);
		std::filesystem::path data = std::filesystem::path(sStructure).replace_extension(".QzD");
		bool withData = file->Exists() && std::filesystem::is_regular_file(data);
		// The store reads the structure's own records: it opens before the data file does.
		CDBQzDatabase* opened = nullptr;
		if (withData && CDBQzDatabase::OpenStructure(sStructure, 0, true, &opened) == VE_OK)
			engine.Adopt(opened);
		store = file->Exists() ? resources.OpenDBQz(file.Get(), engine.Get(), !sStructureWritable) : nullptr;
		if (!store) {
			if (DBQzFileLock::IsInUse(sStructure, true))
				std::fprintf(stderr, "qzlang: cannot open the structure %s: the file is in use by another process (engine error 1508)\n", sStructure.c_str());
			else
				std::fprintf(stderr, "qzlang: cannot open the structure %s\n", sStructure.c_str());
			return 1;
		}
		if (engine && engine->OpenDataFile(data.string(), 0, true) != VE_OK) {
			std::fprintf(stderr, "qzlang: cannot open the data file %s\n", data.c_str());
			return 1;
		}
		// The journal the data file records goes on receiving its operations.
		if (engine && AttachRecordedJournal(engine.Get()) != VE_OK)
			std::fprintf(stderr, "qzlang: the journal of %s is not attached\n", data.c_str());
	}
	RunDatabase database(store ? store->GetResourceDatabase() : nullptr);
	// Its structure's path, which the structure's commands answer and relative paths start from.
	if (store) {
		VString structurePath;
		structurePath.FromUTF8(std::filesystem::absolute(sStructure).lexically_normal().string());
		database.SetStructureFilePath(structurePath);
	}
	database.SetUnicodeMode(inUnicode);
	database.SetResourceContainer(store);
	// A damaged structure resource stops the run of an application's structure, as it stops
	// every opening (a store of methods alone, with no data file, has none).
	if (store && engine && !database.LoadStructureResource()) {
		std::fprintf(stderr, "qzlang: the structure resource of %s is damaged\n", sStructure.c_str());
		return 1;
	}
	if (store && !(database.InitMethodList() && database.LoadDatabaseMethodTable() && (!engine || database.BuildTableProxies()))) {
		std::fprintf(stderr, "qzlang: the methods of %s are damaged\n", sStructure.c_str());
		return 1;
	}
	if (!CreateChoiceLists(database)) {
		std::fprintf(stderr, "qzlang: the choice lists of %s are damaged\n", sStructure.c_str());
		return 1;
	}
	// Named filters and formats ("|name"); a damaged store gives none, as the opening does.
	(void)CreateFilterManager(database);
	// Field and table references of the code reach the tables of the host database; texts the
	// run parses (formulas, forms' sources) name its tables, fields and methods.
	struct Host {
		bool fSet;
		ICodeDatabase* fNames;
		~Host()
		{
			if (fSet) {
				VQzDatabase::SetHostDatabase(nullptr);
				SetHostCodeDatabase(fNames);
			}
		}
	} host{ bool(engine), &ioCodeDatabase };
	if (engine) {
		VQzDatabase::SetHostDatabase(&database);
		SetHostCodeDatabase(nullptr);
	}
	// A line of the method the run starts from whose parentheses, braces or character indexes
	// are out of balance is refused as qzapp build refuses it, with the same words; what else
	// the build refuses (names unknown, structures left open) the run meets as errors where it
	// reaches them, and a method it may call fails once it reaches a line that cannot run. With
	// --transform the object-syntax parser reads the text and tells.
	auto tokenize = [&](const std::string& inPath, bool inRefuseProblems) -> VQzTokens* {
		VString text;
		if (!ReadMethodTextFile(inPath, text)) {
			std::fprintf(stderr, "qzlang: cannot read %s\n", inPath.c_str());
			return nullptr;
		}
		int32_t result = 0;
		VQzTokens* tokens = TokenizeText(text, 0, &result);
		if (!tokens) {
			std::fprintf(stderr, "qzlang: %s can't be tokenized (%d)\n", inPath.c_str(), int(result));
			return nullptr;
		}
		std::vector<MethodTextProblem> problems = inRefuseProblems && !sTransform ? CheckMethodTokens(tokens) : std::vector<MethodTextProblem>();
		std::erase_if(problems, [](const MethodTextProblem& inProblem) { return !inProblem.fUnbalanced; });
		for (const MethodTextProblem& problem : problems)
			std::fprintf(stderr, "%s:%d: %s\n", inPath.c_str(), int(problem.fLine), problem.fMessage.ToUTF8().c_str());
		if (!problems.empty()) {
			tokens->Release();
			return nullptr;
		}
		// Without object notation "$w[1]" or "$o.a" is a variable's name: tell it, since the
		// author most likely meant the notation.
		if (!ioCodeDatabase.AcceptsDotSyntax()) {
			VerifyNameList dotted;
			(void)VerifyTokens(&ioCodeDatabase, 0, tokens, dotted);
			std::vector<std::pair<int32_t, std::string>> byLine;
			for (const auto& [name, line] : dotted)
				byLine.emplace_back(line, name);
			std::sort(byLine.begin(), byLine.end());
			for (const auto& [line, name] : byLine)
				std::fprintf(stderr, "qzlang: warning: %s:%d: %s is read as a variable's name; object notation reads it with --dot\n", inPath.c_str(), int(line), name.c_str());
		}
		// The lines the compiled form leaves to the token walk, and why.
		if (sWalked)
			for (const std::string& line : DescribeTokenWalkLines(*tokens))
				std::fprintf(stderr, "qzlang: %s: walked %s\n", inPath.c_str(), line.c_str());
		if (!sTransform)
			return tokens;
		VRefPtr<VQzTokens> original(tokens, false);
		VQzParser parser(&ioCodeDatabase);
		ACompilerErrorList errors;
		VRefPtr<VQzTokens> rewritten(parser.TransformTokens(VString(inPath.c_str()), original.Get(), original->GetCount(), &errors), false);
		for (const ACompilerError& error : errors.GetErrors())
			std::fprintf(stderr, "%s: line %d: %s\n", inPath.c_str(), int(error.GetLine()), error.GetMessage().ToUTF8().c_str());
		return rewritten ? SplitStatements(*rewritten) : nullptr;
	};
	for (auto& method : methods) {
		VQzTokens* tokens = tokenize(method.second, false);
		if (!tokens)
			return 1;
		database.AddMethodCode(method.first, tokens);
	}
	sLONG mainID = 0;
	VRefPtr<VQzTokens> main;
	if (store) {
		VRefPtr<VMethodInfo_resource> method(database.FindOwnMethodByName(VString(argv[i])), false);
		if (!method) {
			std::fprintf(stderr, "qzlang: no method \"%s\" in %s (error %d)\n", argv[i], sStructure.c_str(), int(kErrorNoMethod));
			std::cout << "error " << kErrorNoMethod << "\n";
			return 1;
		}
		mainID = method->GetMethodID();
		sWORD error = 0;
		main.Adopt(database.RetainMethodCode(mainID, &error));
		if (!main) {
			std::fprintf(stderr, "qzlang: cannot read the code of \"%s\" (%d)\n", argv[i], int(error));
			return 1;
		}
	} else {
		main.Adopt(tokenize(argv[i], true));
		if (!main)
			return 1;
	}

	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	if (!root) {
		std::fprintf(stderr, "qzlang: out of memory\n");
		return 1;
	}
	database.SetLanguageRoot(root.Get());
	database.SetAcceptsDotSyntax(ioCodeDatabase.AcceptsDotSyntax());
	// Over a data file the process works on an engine context of its own, released (its
	// records and locks with it) before the files close.
	VRefPtr<VDBBaseContext> base(engine ? NewProcessBaseContext(&database, GetCurrentProcessContext()) : new VDBBaseContext, false);
	struct Release {
		VDBBaseContext* fBase;
		~Release()
		{
			CDBQzBaseContext* engineContext = fBase ? fBase->GetEngineContext() : nullptr;
			if (CDBQzContextOwner* owner = engineContext ? CDBQzContextOwner::Of(engineContext->GetOwner()) : nullptr)
				owner->Detach();
			if (fBase)
				fBase->ReleaseDependencies();
		}
	} release{ base.Get() };
	VRefPtr<VDBLanguageContext> context(base ? database.CreateLanguageContext(base.Get(), nullptr) : nullptr, false);
	if (CDBQzBaseContext* engineContext = base ? base->GetEngineContext() : nullptr)
		CDBQzContextOwner::Install(engineContext->GetOwner(), context.Get());
	auto* interpreted = context ? dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext()) : nullptr;
	if (!interpreted) {
		std::fprintf(stderr, "qzlang: no language context\n");
		return 1;
	}

	// A handle of cells: $0, then the text parameters.
	int32_t count = argc - i - 1;
	MemHandle parameters = NewMemHandle(int32_t((count + 1) * sizeof(LanguageValue)));
	if (!parameters) {
		std::fprintf(stderr, "qzlang: out of memory\n");
		return 1;
	}
	auto cell = [&](int32_t inIndex) -> LanguageValue& { return reinterpret_cast<LanguageValue*>(*parameters)[inIndex]; };
	for (int32_t n = 0; n <= count; ++n) {
		cell(n).fKind = lkUndefined;
		if (n > 0)
			SetLanguageValueFromString(VString(argv[i + n]), cell(n));
	}

	VQzVariables* process = interpreted->GetScopeVariables(kProcessScope, 0);
	VQzVariables* interprocess = interpreted->GetScopeVariables(kInterprocessScope, 0);
	auto processBefore = Counters(process);
	auto interprocessBefore = Counters(interprocess);
	VRefPtr<VQzVariables> locals(new VQzVariables(database.IsUnicodeMode()), false);
	calcblock frame(context.Get(), nullptr, count, reinterpret_cast<LanguageValue**>(parameters));
	VRefPtr<VCodeDescriptor> descriptor(store ? new VProjectMethodDesc(&database, mainID) : new VProjectMethodDesc(&database, VString(std::filesystem::path(argv[i]).stem().string().c_str())), false);
	// The processes the method left running end here, the run's quit: a killed worker not
	// waited for still closes its context, which its root and database must outlive.
	struct EndOthers {
		~EndOthers() { EndOtherProcesses(); }
	} endOthers;
	calcblock* previous = context->SwapCurrentFrame(&frame);
	int16_t code = interpreted->ExecuteMethodTokens(frame, main.Get(), descriptor.Get(), mainID, locals.Get());
	context->SwapCurrentFrame(previous);
	context->FlushDeferredErrors();

	std::map<std::string, std::string> lines;
	CollectVariables(context.Get(), locals.Get(), {}, "$", lines);
	CollectVariables(context.Get(), process, processBefore, "", lines);
	CollectVariables(context.Get(), interprocess, interprocessBefore, "<>", lines);
	if (cell(0).fKind != lkUndefined)
		lines["$0"] = FormatValue(context.Get(), cell(0));
	for (auto& line : lines)
		std::cout << line.first << "=" << line.second << "\n";
	for (int32_t n = 0; n <= count; ++n)
		ClearLanguageValue(cell(n));
	DisposeMemHandle(parameters);
	if (code != 0) {
		std::cout << "error " << code << "\n";
		return 1;
	}
	return 0;
}
