#pragma once

// The language catalogue: one command record per command number (read from the grammar file
// "gram.qzsyntax", line N describing command N), the themes, the control-flow keywords, the
// native member functions, and the two body tables through which language contexts call a
// command by number. Filled once at start-up, then only read, without locks.

#include "language/parser/ILanguageCatalog.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/CommandSignature.h"
#include "platform/base/VCollator.h"
#include "platform/base/VRefCountable.h"
#include "runtime/errors/LanguageErrors.h"

#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ulmo {
class VFolder;
class VJSONArray;
}
class ICodeDatabase;
class VQzLocalizationManager;
class VQzMemberFunction;
using VQzMemberFunctionBody = void (*)(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);

// Flags of a command record, with kCommandPreemptive (CommandRows.h).
constexpr int32_t kCommandInternal = 1; // registered by signature: hidden from names and themes
constexpr int32_t kCommandEmpty = 4; // the shared record of numbers without a command

// The string lists the catalogue reads.
constexpr int32_t kThemeNamesList = 4;
constexpr int32_t kLocalizedCommandNamesList = 8;
constexpr int32_t kKeywordsList = 34;
constexpr int32_t kKeywordCount = 16;

class VQzLanguageCommand : public ulmo::IRefCountable {
public:
	VQzLanguageCommand(int32_t inNumber, int32_t inFlags, LanguageCommandProc inBody, CommandSignature& ioSignature);
	// The shared empty record (number 0, flags 4), not retained.
	static VQzLanguageCommand* GetEmpty();

	int32_t GetNumber() const { return fNumber; }
	int32_t GetTheme() const { return fTheme; }
	int32_t GetFlags() const { return fFlags; }
	const ulmo::VString& GetName() const { return fName; }
	const VSyntaxBuffer& GetSyntax() const { return fSyntax; }
	const VSyntaxBuffer& GetGrammar() const { return fGrammar; }
	LanguageCommandProc GetBody() const { return fBody; }
	bool IsEmpty() const { return (fFlags & kCommandEmpty) != 0; }
	// Internal, unnamed, or named with a leading underscore.
	bool IsHidden() const;

private:
	friend class VLegacyLanguage;
	VQzLanguageCommand();

	int32_t fNumber = 0;
	int32_t fTheme = 0;
	int32_t fFlags = 0;
	ulmo::VString fName;
	VSyntaxBuffer fSyntax;
	VSyntaxBuffer fGrammar;
	LanguageCommandProc fBody = nullptr;
};

// A theme and its commands, in name order once sorted.
struct LanguageTheme {
	int32_t fNumber = 0; // 1-based index into the theme names
	std::vector<int32_t> fCommands;
};

class VLegacyLanguage : public ILanguageCatalog {
public:
	// The program's registration tables, run inside Fill after the grammar was read.
	using Registrar = void (*)(VLegacyLanguage& ioCatalog);

	VLegacyLanguage();
	~VLegacyLanguage() override;
	VLegacyLanguage(const VLegacyLanguage&) = delete;
	VLegacyLanguage& operator=(const VLegacyLanguage&) = delete;

	// Fills the catalogue from the application's resources and the program's tables; false at
	// the first step that fails (theme names, grammar file, keywords). A second fill starts
	// again from an empty catalogue.
	bool Init(VQzLocalizationManager* inManager, bool inForceEnglish);
	// The same from another resources folder and with other tables; the theme names come from
	// inThemeNames (the application's manager when null).
	bool Fill(VQzLocalizationManager* inManager, bool inForceEnglish, const ulmo::VFolder* inResources,
		Registrar inRegistrar, VQzLocalizationManager* inThemeNames = nullptr);

	// Records from a grammar text, line N being command N; localized names replace the
	// grammar's name of command N when item N is not empty.
	bool LoadGrammarText(const ulmo::VString& inText, const std::vector<ulmo::VString>* inLocalizedNames);
	void SetThemeNames(std::vector<ulmo::VString> inNames) { fThemeNames = std::move(inNames); }
	// Keywords in the order of the keyword table; false unless there are sixteen.
	bool SetKeywords(const std::vector<ulmo::VString>& inKeywords);
	static const std::vector<ulmo::VString>& GetEnglishKeywords();

	// Registration (from the tables, during a fill).
	// By number: ignored for a number without a command, which is then listed as unmatched.
	void SetCommandBody(int32_t inNumber, LanguageCommandProc inBody, int32_t inFlags);
	// After a fill: gives a command that has a record but no body yet a stand-in body (the
	// body tables are to be built again). False when the number has no record or a body.
	bool SetMissingCommandBody(int32_t inNumber, LanguageCommandProc inBody, int32_t inFlags);
	// By signature: creates or replaces the record of the number, flags | kCommandInternal. A
	// number whose grammar line names a command keeps that line's name, theme and parameters
	// (not internal, inFlags alone) and is also found by the signature's name.
	void RegisterCommand(int32_t inNumber, const ulmo::VString& inSignature, LanguageCommandProc inBody, int32_t inFlags);
	// A member function by name (case counts); a second registration of a name replaces it.
	bool RegisterMemberFunction(VQzMemberFunctionBody inBody, const ulmo::VString& inName, const ulmo::VString& inSignature);
	// Numbers that a registration by number found without a command, in registration order.
	const std::vector<int32_t>& GetUnmatchedRegistrations() const { return fUnmatched; }

	void BuildThemes();
	void SortThemes();
	void BuildBodyTables();

	// Dispatch.
	LanguageCommandTable GetBodyTable(bool inPreemptive) const;
	// Makes this catalogue the one the language contexts and the code parser use.
	void InstallAsProgramCatalogue() const;
	int32_t GetRecordCount() const { return int32_t(fRecords.size()); }
	// Null when out of range; the shared empty record for a number without a command.
	const VQzLanguageCommand* GetCommand(int32_t inNumber) const;
	bool IsCommandDefined(int32_t inNumber) const;
	const uBYTE* GetCommandSyntax(int32_t inNumber) const;
	// Changes whenever a record is replaced or the records are cleared or read again (see
	// ICommandSyntaxProvider::GetSyntaxGeneration).
	uint64_t GetSyntaxGeneration() const { return fSyntaxGeneration.load(std::memory_order_acquire); }
	bool IsPreemptiveCommand(int32_t inNumber) const;
	// Null when no member function has the name.
	VQzMemberFunction* FindMemberFunction(const ulmo::VString& inName) const;
	size_t GetMemberFunctionCount() const { return fMemberFunctions.size(); }
	// Changes whenever a member function is registered or the members are cleared (see
	// ICollectionMemberFinder::GetMemberGeneration).
	uint64_t GetMemberGeneration() const { return fMemberGeneration.load(std::memory_order_acquire); }
	bool IsEnglishForced() const { return fEnglishForced; }
	ulmo::DialectCode GetLanguage() const { return fLanguage; }

	// Names, themes, keywords.
	// 0 when no command has the name (case does not count).
	int32_t GetCommandNumber(const ulmo::VString& inName) const;
	const std::vector<ulmo::VString>& GetThemeNames() const { return fThemeNames; }
	const std::vector<LanguageTheme>& GetThemes() const { return fThemes; }
	const std::vector<ulmo::VString>& GetKeywords() const { return fKeywords; }

	// ILanguageCatalog
	int32_t GetCommandCount() const override { return GetRecordCount(); }
	int32_t FindCommandNumber(const ulmo::VString& inName) const override { return GetCommandNumber(inName); }
	void GetCommandName(int32_t inNumber, ulmo::VString& outName) const override;
	bool IsCommandAvailable(int32_t inNumber) const override { return IsCommandDefined(inNumber); }
	bool FindKeyword(const ulmo::VString& inName, uint8_t& outTokenKind) const override;
	void GetKeywordText(uint8_t inTokenKind, ulmo::VString& outText) const override;
	bool UsesPortableLiterals() const override { return fEnglishForced; }

protected:
	void Clear();
	void SetEnglishForced(bool inForced) { fEnglishForced = inForced; }
	// Sets record N from a signature line (not internal); the list grows as needed.
	void SetGrammarLine(int32_t inNumber, const ulmo::VString& inLine);
	// The name map from the records alone (later numbers win for equal names).
	void IndexNames();

private:
	bool FillSteps(VQzLocalizationManager* inManager, bool inForceEnglish, const ulmo::VFolder* inResources, Registrar inRegistrar,
		VQzLocalizationManager* inThemeNames);
	VQzLanguageCommand* MakeLanguageCommand(int32_t inNumber, const ulmo::VString& inLine, int32_t inFlags, LanguageCommandProc inBody,
		const std::vector<ulmo::VString>* inLocalizedNames) const;
	void ReplaceRecord(int32_t inNumber, VQzLanguageCommand* inRecord);
	// The name a registration by signature gave a grammar command; null for none.
	const ulmo::VString* SignatureNameOf(int32_t inNumber) const;
	bool LoadGrammar(VQzLocalizationManager* inManager, const ulmo::VFolder* inResources, bool inUseLocalizedNames);
	bool LoadKeywords(VQzLocalizationManager* inManager);

	std::vector<VQzLanguageCommand*> fRecords; // retained; command N at N - 1
	std::atomic<uint64_t> fSyntaxGeneration;
	std::atomic<uint64_t> fMemberGeneration;
	std::vector<LanguageCommandProc> fCooperative;
	std::vector<LanguageCommandProc> fPreemptive;
	std::map<std::u16string, int32_t> fNames; // folded name -> number
	std::map<int32_t, ulmo::VString> fSignatureNames; // signature names of grammar commands registered by signature
	std::vector<ulmo::VString> fThemeNames;
	std::vector<LanguageTheme> fThemes;
	std::vector<ulmo::VString> fKeywords;
	std::map<std::u16string, uint8_t> fKeywordKinds; // folded keyword -> token kind
	std::vector<int32_t> fUnmatched;
	// Names hashed as views: a look-up makes no string.
	struct MemberNameHash {
		using is_transparent = void;
		size_t operator()(std::u16string_view inName) const { return std::hash<std::u16string_view>()(inName); }
	};
	std::unordered_map<std::u16string, VQzMemberFunction*, MemberNameHash, std::equal_to<>> fMemberFunctions; // retained
	ulmo::DialectCode fLanguage = 0;
	bool fEnglishForced = false;
};

// The bodies of numbers without a body (error 33) and of bodies not allowed in preemptive
// processes, in the preemptive table (error 55006).
void UndefinedCommandBody(CommandCallBlock& ioBlock);
void NotPreemptiveCommandBody(CommandCallBlock& ioBlock);

// The program's tables: command bodies by number, internal commands, member functions. Run
// inside every fill of the process-wide catalogue: this is where the program's command
// bodies register (a later registration of a number replaces an earlier one).
void RegisterProgramTables(VLegacyLanguage& ioCatalog);

// The process-wide catalogue (empty until start-up fills it).
VLegacyLanguage& GetLanguageCatalogue();
// Start-up: fills the process-wide catalogue (English names unless the preference asks for
// the localized ones, with a retry on the application's own manager) and installs it.
bool InitLanguageCatalogue(bool inUseLocalizedLanguage);
// Starts the language as the program does: fills and installs the process-wide catalogue
// (the localization of the application is set up first when there is none; the command
// bodies register through RegisterProgramTables inside the fill), runs inStandIns on it
// (bodies for commands that have none yet, see SetMissingCommandBody) and installs its body
// tables, makes the interpreter take command syntaxes and collection member functions from
// it, and installs what the language contexts serve to the layers below them
// (VLanguageContextServices). False when the catalogue cannot be filled. Programs start
// through StartRuntime (app/ProgramEntry.h), which calls this.
bool StartLanguage(bool inUseLocalizedLanguage = false, VLegacyLanguage::Registrar inStandIns = nullptr);
// Method text turns into tokens (and back) alike in the runtime and in every tool: with the
// started language (StartLanguage, once; the catalogue names the commands, internal ones
// included, and the shipped constant themes name the constants) and with inNames naming the
// code's tables, fields and methods (SetHostCodeDatabase). False when the language cannot start.
bool UseLanguageForMethodText(ICodeDatabase* inNames);
// The interpreter's hooks over the process-wide catalogue.
bool GetCatalogueCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable);
VQzMemberFunction* FindCatalogueMemberFunction(const ulmo::VString& inName);
// An English catalogue for the application (one new object the caller owns), or null.
VLegacyLanguage* CreateLegacyLanguage(VQzLocalizationManager* inManager);
// The process-wide catalogue when it is English, else an English one built once on demand.
VLegacyLanguage* GetEnglishLanguageCatalogue();
