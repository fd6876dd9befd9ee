/*
 * Runs the object-syntax parser over a text or over stored methods and logs what fails. Both
 * method checks go through CheckMethod, which gathers the failures of one method and writes a log
 * only when there are some. Log names pass through MakeSafeFileComponent, and the log folder is
 * shared state behind sLogFolderMutex.
 */
#include "language/objectsyntax/ObjectSyntaxChecks.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/VQzObjectSyntaxToCommandsTransform.h"
#include "language/objectsyntax/VQzParser.h"
#include "values/tokens/VQzTokens.h"

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

std::mutex sLogFolderMutex;
std::filesystem::path sLogFolder;

void WriteLog(const char* inPrefix, const VString& inName, const std::vector<std::string>& inLines)
{
	std::filesystem::path path = GetObjectSyntaxLogFolder() / (std::string(inPrefix) + MakeSafeFileComponent(inName).ToUTF8() + ".log");
	// Truncation makes each log hold the latest failing check only.
	std::ofstream out(path, std::ios::trunc);
	for (const std::string& line : inLines)
		out << line << "\n";
}

std::string Entry(const VString& inName, int32_t inLine)
{
	return inName.ToUTF8() + "_" + std::to_string(inLine);
}

bool CheckMethod(VQzDatabase* inDatabase, VMethodInfo_resource* inMethod, bool inTransform, bool inExtended)
{
	const VString& name = inMethod->GetName();
	sWORD error = 0;
	VRefPtr<VQzTokens> code(inDatabase->RetainMethodCode(inMethod->GetMethodID(), &error), false);
	std::vector<std::string> failures;
	// A method without code counts as a failure only in extended mode, which
	// CheckMethodObjectSyntax always asks for.
	if (!code || code->GetCount() == 0) {
		if (!inExtended)
			return true;
		failures.push_back(name.ToUTF8() + " is void!");
		WriteLog("do_SyntaxParseMethod.", name, failures);
		return false;
	}
	VQzParser parser;
	if (inTransform) {
		ACompilerErrorList errors;
		VRefPtr<VQzTokens> result(parser.TransformTokens(name, code.Get(), code->GetCount(), &errors), false);
		// Warnings are in this list too, so one warning is enough to fail the method.
		for (const ACompilerError& entry : errors.GetErrors())
			failures.push_back(Entry(name, entry.GetLine()));
		if (!result && failures.empty())
			failures.push_back(Entry(name, 0));
	} else {
		for (int32_t line = 1; line <= code->GetCount(); ++line) {
			VQzParseTreeNode* root = parser.ParseLineTokens(code->GetBuffer(line));
			// A tree can come back along with parse errors, so both are tested.
			if (!root || !parser.GetConfig()->GetParseErrors().empty())
				failures.push_back(Entry(name, line));
		}
		// The method is parsed again as a whole, to catch what no single line shows, such as a
		// block left open.
		VQzParseTreeNode* root = parser.ParseMethodTokens(code.Get());
		if (!root || !parser.GetConfig()->GetParseErrors().empty())
			failures.push_back(Entry(name, 0));
	}
	if (failures.empty())
		return true;
	WriteLog(inTransform ? "do_SyntaxTransformedMethod." : "do_SyntaxParseMethod.", name, failures);
	return false;
}

} // namespace

void PreprocessObjectSyntaxText(const VString& inText, VString& outText)
{
	outText.Clear();
	VQzParser parser;
	if (!parser.ParseText(inText))
		return;
	VQzObjectSyntaxToCommandsTransform transform(1, parser);
	// A reference to the parser's own slot: when Transform replaces the top node, the parser's
	// tree follows and the text is written from the new root.
	VQzParseTreeNode*& root = parser.GetConfig()->GetRootSlot();
	transform.Transform(root);
	parser.TreeToText(root, outText, 1);
}

bool CheckMethodObjectSyntax(VQzDatabase* inDatabase, const VString& inName, bool inTransform)
{
	if (!inDatabase)
		return false;
	VRefPtr<VMethodInfo_resource> method(inDatabase->FindOwnMethodByName(inName), false);
	return method && CheckMethod(inDatabase, method.Get(), inTransform, true);
}

bool CheckAllMethodsObjectSyntax(VQzDatabase* inDatabase, bool inExtended)
{
	if (!inDatabase)
		return false;
	std::vector<VRefPtr<VMethodInfo_resource>> methods;
	inDatabase->GetMethods(methods);
	bool sound = true;
	// The loop goes on after a failure, so every failing method gets its log.
	for (auto& method : methods)
		if (!CheckMethod(inDatabase, method.Get(), false, inExtended))
			sound = false;
	return sound;
}

VString MakeSafeFileComponent(const VString& inName)
{
	std::string name = inName.ToUTF8();
	// A zero byte would cut the name short at the c_str() conversion below.
	for (char& c : name)
		if (c == '/' || c == '\\' || c == '\0')
			c = '_';
	// The search restarts after each replacement, until no pair is left: "a/../b" has become
	// "a_.._b" here and ends as "a___b".
	for (size_t dots = name.find(".."); dots != std::string::npos; dots = name.find(".."))
		name.replace(dots, 2, "_");
	if (name.empty())
		name = "_";
	return VString(name.c_str());
}

void SetObjectSyntaxLogFolder(const std::filesystem::path& inFolder)
{
	std::lock_guard<std::mutex> lock(sLogFolderMutex);
	sLogFolder = inFolder;
}

std::filesystem::path GetObjectSyntaxLogFolder()
{
	// The folder is returned by value, so the caller's copy stays valid once the lock is released.
	std::lock_guard<std::mutex> lock(sLogFolderMutex);
	if (!sLogFolder.empty())
		return sLogFolder;
	// With an error code, a missing temporary folder is reported instead of thrown, and the
	// current folder serves.
	std::error_code error;
	std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
	return error ? std::filesystem::path(".") : temporary;
}
