#pragma once

// A bare database run by the interpreter, one process of it, and the test catalogue: method
// texts are tokenized and run in-process. A few catalogue commands get test bodies (hooks)
// whose behaviour each test sets; the declarations of variables and arrays, the array edits
// (array_size, array_elements_insert, array_elements_delete) and a few value commands
// (boolean_not, value_is_undefined, date_from_text, time_from_text, date_add) run their own.

#include "../parser/CodeTestSupport.h"

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/objects/VQzVariables.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/registry/CommandCallBlock.h"
#include "platform/base/VRefCountable.h"

#include <functional>
#include <map>
#include <string>

// Command numbers of the test catalogue that the harness gives bodies to.
constexpr int32_t kHookCommand = 41; // alert_show(a; a'): runs the test's hook
constexpr int32_t kVariableHookCommand = 1; // values_sum(y; a'): runs the test's hook, given a variable
constexpr int32_t kObjectCommand = 300; // object_new({a; e}): an object of the pairs
// Commands that change nothing and take values (a compiled line calls them with its values):
// each call counts in InterpretedTest::sCommandCalls.
constexpr int32_t kToTextCommand = 10; // value_to_text(e; a' | L'; L'): the value's text, "|" and the format
constexpr int32_t kSubstringCommand = 12; // text_substring(a; L; L'): characters from the start
constexpr int32_t kLengthCommand = 16; // text_length(a): the length; error 53 for the text "!", no memory for "!!"
// text_find(a; a; L'; v'; *'): the pattern's position, its length into the variable; ASCII
// letters of either case match, exactly with the star; error 53 for the pattern "!".
constexpr int32_t kFindCommand = 15;
// Makes a text only: text_replace(a; a; a; L'; *'), replaced as text_find finds, the result
// followed by "|*" when the star came.
constexpr int32_t kReplaceCommand = 233;
// Writes its variables only: text_regular_expression_match(a; a; L'; v'; v'; *'), the pattern
// found as it stands from the start (the whole text without a start), its position and length
// into the variables (0 without a match); error 53 for the pattern "!".
constexpr int32_t kMatchCommand = 1019;
// The object and collection makers under their own numbers and syntaxes ("X | { a ; E }",
// "X | { E }"): a compiled line calls them in its expressions.
constexpr int32_t kObjectCreateCommand = 1471; // object_create: an object of the pairs
constexpr int32_t kCollectionCreateCommand = 1472; // collection_create: a collection of the values
constexpr int32_t kSqlExecuteCommand = 947;
constexpr int32_t kSqlBeginCommand = 948;
constexpr int32_t kSqlEndCommand = 949;

// Project methods given as text (ids from 1); ids past them are read from the structure set
// as its container.
class InterpretedDatabase : public VQzDatabase {
public:
	InterpretedDatabase()
		: VQzDatabase(nullptr)
	{}
	VQzTokens* RetainMethodCode(ulmo::sLONG inMethodID, ulmo::sWORD* outError) override;
	bool IsMethodCodeCurrent(ulmo::sLONG inMethodID, const VQzTokens* inCode) const override;
	void AddMethodText(const std::string& inName, const std::string& inText);
	// New code for the first method of the name, read from its next call on (the methods'
	// list and stamp stay as they are, as for a method edited in place).
	void ReplaceMethodText(const std::string& inName, const std::string& inText);

private:
	std::vector<ulmo::VRefPtr<VQzTokens>> fCode;
	std::vector<std::string> fNames; // of fCode's methods
};

class InterpretedTest : public CodeTest {
public:
	// What the commands saw, and what the hook command does.
	static std::function<void(CommandCallBlock&)> sHook;
	static std::vector<std::string> sSqlTexts;
	static int32_t sSqlBegins;
	static int32_t sSqlEnds;
	static int32_t sCommandCalls;

protected:
	void SetUp() override;
	void TearDown() override;

	// A new process (wrapper context) of the database.
	ulmo::VRefPtr<VDBLanguageContext> NewProcess();
	// Runs method text (lines joined by "\n") in the main process; the locals stay readable
	// through Local() until the next run.
	int16_t Run(const std::string& inText);
	// A local of the last run as display text; "<none>" when it was not set.
	std::string Local(const std::string& inName);
	std::string Variable(VQzVariables* inTable, const std::string& inName);

	InterpretedDatabase fDb;
	ulmo::VRefPtr<VDBLanguageRoot> fRoot;
	ulmo::VRefPtr<VDBBaseContext> fBase;
	ulmo::VRefPtr<VDBLanguageContext> fContext;
	VDBLanguageContext_interpreted* fInterpreted = nullptr;
	ulmo::VRefPtr<VQzVariables> fLocals;

private:
	LanguageCommandTable fSavedTables[2];
	ICommandSyntaxProvider* fSavedProvider = nullptr;
	IProjectMethodRunner* fSavedRunner = nullptr;
};

// Display text of a value: numbers, booleans, texts, objects as JSON.
std::string DisplayValue(const LanguageValue& inValue);
