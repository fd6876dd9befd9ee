/*
 * Builds and serves the catalogue of language commands, themes, keywords and member functions.
 * Filling runs in a fixed order: theme names, the grammar text with one command per line, the
 * registrar's bodies and extra commands, then the theme lists, the body tables and the keywords. A
 * command's number is its position in the records plus one, and the body tables follow the same
 * positions. Slots without a command share one empty record, counted once per slot. Changes to
 * records or member functions store a new generation number, by which readers can tell that what
 * they kept is out of date.
 */
#include "language/registry/LanguageCatalog.h"
#include "language/interpreter/CommandCalls.h"

#include "language/objects/VQzMemberFunctions.h"
#include "values/tokens/TokenFormat.h"
#include "values/VQzPointerJSON.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <new>

using namespace ulmo;

namespace {

// Token kinds of the keyword positions 1 to 16.
const uint8_t kKeywordKinds[kKeywordCount] = {
	TokenIf, TokenElse, TokenEndIf, TokenWhile, TokenEndWhile, TokenCaseOf, TokenCaseBranch, TokenEndCase,
	TokenFor, TokenEndFor, TokenRepeat, TokenUntil, TokenForEach, TokenEndForEach, TokenUse, TokenEndUse
};

// Same order as the kinds above: position 7, ":", is the case branch. A change to one table needs
// the same change in the other.
const char* const kEnglishKeywordTexts[kKeywordCount] = {
	"If", "Else", "End if", "While", "End while", "Case of", ":", "End case",
	"For", "End for", "Repeat", "Until", "For each", "End for each", "Use", "End Use"
};

const char kNoThemeName[] = "!! COMMANDS WITH NO THEME !!";

} // namespace

// ---- Records ---------------------------------------------------------------------------

VQzLanguageCommand::VQzLanguageCommand()
	: fFlags(kCommandEmpty)
{
}

// Takes the syntax and grammar data out of ioSignature by swapping, so the signature can't serve
// for a second record; name and theme are copied.
VQzLanguageCommand::VQzLanguageCommand(int32_t inNumber, int32_t inFlags, LanguageCommandProc inBody, CommandSignature& ioSignature)
	: fNumber(inNumber)
	, fTheme(ioSignature.fTheme)
	, fFlags(inFlags)
	, fName(ioSignature.fName)
	, fBody(inBody)
{
	fSyntax.Swap(ioSignature.fSyntax);
	fGrammar.Swap(ioSignature.fGrammar);
}

// Callers that put the record in a slot retain it once for that slot. The reference made here is
// never given up, so releasing all slots still leaves the record alive.
VQzLanguageCommand* VQzLanguageCommand::GetEmpty()
{
	// Never released: every slot without a command shares it.
	static VQzLanguageCommand* empty = new VQzLanguageCommand();
	return empty;
}

bool VQzLanguageCommand::IsHidden() const
{
	// The empty test has to come before the look at the first character.
	return (fFlags & kCommandInternal) != 0 || fName.IsEmpty() || fName[0] == '_';
}

// ---- Catalogue -------------------------------------------------------------------------

VLegacyLanguage::VLegacyLanguage()
	: fSyntaxGeneration(NewCommandSyntaxGeneration())
	, fMemberGeneration(NewCommandSyntaxGeneration())
{}

VLegacyLanguage::~VLegacyLanguage()
{
	Clear();
}

// Returns to the state before a fill. Body table pointers handed out earlier are no longer valid
// afterwards, nor are records or functions the receiver did not retain.
void VLegacyLanguage::Clear()
{
	// One release per slot also balances the shared empty record, which was retained once for each
	// slot it fills.
	for (VQzLanguageCommand* record : fRecords)
		record->Release();
	fRecords.clear();
	fSyntaxGeneration.store(NewCommandSyntaxGeneration(), std::memory_order_release);
	fCooperative.clear();
	fPreemptive.clear();
	fNames.clear();
	fSignatureNames.clear();
	fThemeNames.clear();
	fThemes.clear();
	fKeywords.clear();
	fKeywordKinds.clear();
	fUnmatched.clear();
	for (auto& [name, function] : fMemberFunctions)
		function->Release();
	fMemberFunctions.clear();
	fMemberGeneration.store(NewCommandSyntaxGeneration(), std::memory_order_release);
	fLanguage = 0;
	fEnglishForced = false;
}

const std::vector<VString>& VLegacyLanguage::GetEnglishKeywords()
{
	static const std::vector<VString> keywords(std::begin(kEnglishKeywordTexts), std::end(kEnglishKeywordTexts));
	return keywords;
}

// Any count but 16 is refused before anything changes, so the former keywords stay. If two texts
// fold to the same name, the later position wins the lookup by name.
bool VLegacyLanguage::SetKeywords(const std::vector<VString>& inKeywords)
{
	if (inKeywords.size() != size_t(kKeywordCount))
		return false;
	fKeywords = inKeywords;
	fKeywordKinds.clear();
	for (size_t k = 0; k < fKeywords.size(); ++k)
		fKeywordKinds[FoldNameForLookup(fKeywords[k])] = kKeywordKinds[k];
	return true;
}

bool VLegacyLanguage::Init(VQzLocalizationManager* inManager, bool inForceEnglish)
{
	// Without a process object (tools, tests) the application's resources folder serves.
	VProcess* process = VProcess::Get();
	// The false argument takes over the reference the Retain call gave instead of adding another.
	VRefPtr<VFolder> resources(process ? process->RetainFolder(MakeOsType("RSRC")) : RetainApplicationResourcesFolder(), false);
	return Fill(inManager, inForceEnglish, resources.Get(), &RegisterProgramTables);
}

bool VLegacyLanguage::Fill(VQzLocalizationManager* inManager, bool inForceEnglish, const VFolder* inResources, Registrar inRegistrar,
	VQzLocalizationManager* inThemeNames)
{
	// The steps return early at several points; with them in a method of their own, each of those
	// returns still reaches the registration below.
	bool filled = FillSteps(inManager, inForceEnglish, inResources, inRegistrar, inThemeNames);
	// Stored pointer values are read back whatever the fill gave.
	RegisterPointerJSONCreator();
	return filled;
}

// The order matters. The registrar's bodies need the grammar's records to attach to, and the
// themes and body tables are made from the records as the registrar leaves them. A false answer
// does not undo the steps already done: if only the keywords fail, the commands are in place.
bool VLegacyLanguage::FillSteps(VQzLocalizationManager* inManager, bool inForceEnglish, const VFolder* inResources, Registrar inRegistrar,
	VQzLocalizationManager* inThemeNames)
{
	Clear();
	if (!inManager)
		return false;
	fLanguage = inManager->GetDialectCode();
	fEnglishForced = inForceEnglish;

	// Theme names come from the application's own localization unless a source is given, while
	// command names and keywords come from inManager.
	VQzLocalizationManager* themeSource = inThemeNames ? inThemeNames : GetApplicationLocalizationManager();
	if (!themeSource || !themeSource->GetListStrings(kThemeNamesList, fThemeNames))
		return false;
	if (!LoadGrammar(inManager, inResources, !inForceEnglish))
		return false;
	if (inRegistrar)
		inRegistrar(*this);
	try {
		BuildThemes();
	} catch (const std::bad_alloc&) {
		return false;
	}
	BuildBodyTables();
	return LoadKeywords(inManager);
}

bool VLegacyLanguage::LoadGrammar(VQzLocalizationManager* inManager, const VFolder* inResources, bool inUseLocalizedNames)
{
	std::vector<VString> localized;
	// A failed read is no error here: an empty list is passed on as null and the commands keep the
	// grammar's names.
	if (inUseLocalizedNames)
		inManager->GetListStrings(kLocalizedCommandNamesList, localized);
	if (!inResources || !inResources->Exists())
		return false;
	VRefPtr<VFile> file(new VFile(*inResources, VString("gram.qzsyntax")), false);
	VString text;
	if (file->GetContentAsString(text) != VE_OK)
		return false;
	return LoadGrammarText(text, localized.empty() ? nullptr : &localized);
}

// A line's position is its command number, so no line may be gained or lost. A line that can't be
// analysed still takes its number, with the shared empty record.
bool VLegacyLanguage::LoadGrammarText(const VString& inText, const std::vector<VString>* inLocalizedNames)
{
	VString text(inText);
	// Pairs are replaced before single line feeds. The other way round "\r\n" would become two
	// returns, and the extra line would shift the numbers of all commands after it.
	text.ExchangeRawString(VString("\r\n"), VString("\r"));
	text.ExchangeAll(UniChar('\n'), UniChar('\r'));
	VectorOfVString lines;
	if (!text.GetSubStrings(UniChar('\r'), lines, true, true))
		return false;
	// "A\r\nB\r\n" is now "A\rB\r", which splits into A, B and an empty text; dropping that leaves
	// two commands instead of three.
	if (!lines.empty() && lines.back().IsEmpty() && !text.IsEmpty() && text[text.GetLength() - 1] == '\r')
		lines.pop_back(); // the end of the last line starts no line
	if (lines.empty())
		return false;
	// The new records are complete before the old ones are released, and the failures above leave
	// the old ones untouched.
	std::vector<VQzLanguageCommand*> records;
	records.reserve(lines.size());
	for (size_t k = 0; k < lines.size(); ++k)
		records.push_back(MakeLanguageCommand(int32_t(k + 1), lines[k], 0, nullptr, inLocalizedNames));
	for (VQzLanguageCommand* record : fRecords)
		record->Release();
	fRecords.swap(records);
	fSyntaxGeneration.store(NewCommandSyntaxGeneration(), std::memory_order_release);
	return true;
}

// The caller owns one reference to the answer, whether it is a new record or the shared empty one.
// inNumber must be at least 1, since it also indexes the localized names.
VQzLanguageCommand* VLegacyLanguage::MakeLanguageCommand(int32_t inNumber, const VString& inLine, int32_t inFlags, LanguageCommandProc inBody,
	const std::vector<VString>* inLocalizedNames) const
{
	CommandSignature signature;
	if (!AnalyseCommandSignature(inLine, signature)) {
		VQzLanguageCommand* empty = VQzLanguageCommand::GetEmpty();
		empty->Retain();
		return empty;
	}
	// Command 5 takes the text at index 4, but only if the grammar itself names the command and
	// that text is not empty.
	if (inLocalizedNames && !signature.fName.IsEmpty() && size_t(inNumber) <= inLocalizedNames->size()
		&& !(*inLocalizedNames)[size_t(inNumber - 1)].IsEmpty())
		signature.fName = (*inLocalizedNames)[size_t(inNumber - 1)];
	return new VQzLanguageCommand(inNumber, inFlags, inBody, signature);
}

// Takes over the caller's reference to inRecord. The number must be at least 1. Names, themes and
// body tables are left for the caller to bring up to date.
void VLegacyLanguage::ReplaceRecord(int32_t inNumber, VQzLanguageCommand* inRecord)
{
	if (size_t(inNumber) > fRecords.size()) {
		VQzLanguageCommand* empty = VQzLanguageCommand::GetEmpty();
		// With 3 records and number 6, slots 4 to 6 are filled with the empty record; slot 6 then
		// gets inRecord and its empty one is released.
		while (fRecords.size() < size_t(inNumber)) {
			empty->Retain();
			fRecords.push_back(empty);
		}
	}
	VQzLanguageCommand*& slot = fRecords[size_t(inNumber - 1)];
	VQzLanguageCommand* previous = slot;
	slot = inRecord;
	// After the change: a call that read the generation before it keeps nothing past it.
	fSyntaxGeneration.store(NewCommandSyntaxGeneration(), std::memory_order_release);
	previous->Release();
}

// The new record has no body and no flags, and neither the theme lists nor the body tables are
// rebuilt here.
void VLegacyLanguage::SetGrammarLine(int32_t inNumber, const VString& inLine)
{
	if (inNumber < 1)
		return;
	ReplaceRecord(inNumber, MakeLanguageCommand(inNumber, inLine, 0, nullptr, nullptr));
	fSignatureNames.erase(inNumber);
	// Removes every name that led to this number, signature name included, so the former name
	// stops finding the command.
	std::erase_if(fNames, [inNumber](const auto& inEntry) { return inEntry.second == inNumber; });
	const VQzLanguageCommand* record = fRecords[size_t(inNumber - 1)];
	if (!record->GetName().IsEmpty())
		fNames[FoldNameForLookup(record->GetName())] = inNumber;
}

// Among records with the same folded name the last one wins. Signature names are added with
// emplace, so they never displace a record's name.
void VLegacyLanguage::IndexNames()
{
	fNames.clear();
	for (const VQzLanguageCommand* record : fRecords)
		if (!record->GetName().IsEmpty() && record->GetNumber() != 0)
			fNames[FoldNameForLookup(record->GetName())] = record->GetNumber();
	for (const auto& [number, name] : fSignatureNames)
		fNames.emplace(FoldNameForLookup(name), number);
}

void VLegacyLanguage::SetCommandBody(int32_t inNumber, LanguageCommandProc inBody, int32_t inFlags)
{
	// The empty test protects more than this number: writing to the shared record would give the
	// body to every slot without a command.
	if (inNumber < 1 || size_t(inNumber) > fRecords.size() || fRecords[size_t(inNumber - 1)]->IsEmpty()) {
		fUnmatched.push_back(inNumber);
		return;
	}
	VQzLanguageCommand* record = fRecords[size_t(inNumber - 1)];
	record->fBody = inBody;
	// Flags are only added. The body tables keep the old body until BuildBodyTables runs.
	record->fFlags |= inFlags;
}

// Fills gaps only, so it belongs after the calls that set the real bodies. A number it can't use
// is not noted in fUnmatched.
bool VLegacyLanguage::SetMissingCommandBody(int32_t inNumber, LanguageCommandProc inBody, int32_t inFlags)
{
	if (inNumber < 1 || size_t(inNumber) > fRecords.size())
		return false;
	VQzLanguageCommand* record = fRecords[size_t(inNumber - 1)];
	if (record->IsEmpty() || record->fBody)
		return false;
	record->fBody = inBody;
	record->fFlags |= inFlags;
	return true;
}

void VLegacyLanguage::RegisterCommand(int32_t inNumber, const VString& inSignature, LanguageCommandProc inBody, int32_t inFlags)
{
	if (inNumber < 1)
		return;
	VQzLanguageCommand* record = MakeLanguageCommand(inNumber, inSignature, inFlags | kCommandInternal, inBody, nullptr);
	// A command the grammar names stays the command users call: its name, theme and parameters
	// are the grammar's, the signature gives its body and flags and a second name to find it by.
	if (size_t(inNumber) <= fRecords.size()) {
		const VQzLanguageCommand* previous = fRecords[size_t(inNumber - 1)];
		if (!previous->IsEmpty() && !previous->GetName().IsEmpty() && (previous->GetFlags() & kCommandInternal) == 0 && !record->IsEmpty()) {
			// ReplaceRecord releases the record it displaces, so a copy goes into the slot, with
			// the grammar's name, theme and syntax.
			auto* named = new VQzLanguageCommand(*previous);
			// The flags are replaced, not added to, and the internal one is taken out; otherwise
			// the command would vanish from the themes.
			named->fFlags = inFlags & ~kCommandInternal;
			named->fBody = inBody;
			// The signature's name has to be saved before its record is released on the next line.
			fSignatureNames[inNumber] = record->GetName();
			record->Release();
			record = named;
		}
	}
	ReplaceRecord(inNumber, record);
	// Both names lead to the number and displace an earlier holder of the same folded name. The
	// second pointer is null for a command without a separate signature name.
	for (const VString* name : { &record->GetName(), SignatureNameOf(inNumber) })
		if (name && !name->IsEmpty())
			fNames[FoldNameForLookup(*name)] = inNumber;
}

const VString* VLegacyLanguage::SignatureNameOf(int32_t inNumber) const
{
	auto found = fSignatureNames.find(inNumber);
	return found == fSignatureNames.end() ? nullptr : &found->second;
}

// A second registration under the same name replaces the first. Names are matched exactly here,
// without the folding that command names get.
bool VLegacyLanguage::RegisterMemberFunction(VQzMemberFunctionBody inBody, const VString& inName, const VString& inSignature)
{
	auto* function = new VQzMemberFunction(inBody, inName, inSignature);
	auto [slot, added] = fMemberFunctions.emplace(std::u16string(inName.View()), function);
	if (!added) {
		slot->second->Release();
		slot->second = function;
	}
	fMemberGeneration.store(NewCommandSyntaxGeneration(), std::memory_order_release);
	return true;
}

VQzMemberFunction* VLegacyLanguage::FindMemberFunction(const VString& inName) const
{
	auto found = fMemberFunctions.find(inName.View());
	// No reference is added for the caller, and registering the name again releases this function.
	return found == fMemberFunctions.end() ? nullptr : found->second;
}

// Appends its own name to fThemeNames, so it needs freshly loaded names and runs once per load.
void VLegacyLanguage::BuildThemes()
{
	fThemes.clear();
	for (size_t t = 0; t < fThemeNames.size(); ++t)
		fThemes.push_back(LanguageTheme{ int32_t(t + 1), {} });
	LanguageTheme noTheme;
	for (const VQzLanguageCommand* record : fRecords) {
		if (record->GetName().IsEmpty())
			continue;
		// Indexed before the hidden test, so hidden commands are found by name though no theme
		// lists them.
		if (record->GetNumber() != 0)
			fNames[FoldNameForLookup(record->GetName())] = record->GetNumber();
		if (record->IsHidden())
			continue;
		int32_t theme = record->GetTheme();
		// With 3 theme names, theme 2 goes to index 1, while 0 or 7 goes to the group without
		// theme, which gets number 4.
		if (theme >= 1 && size_t(theme) <= fThemeNames.size())
			fThemes[size_t(theme - 1)].fCommands.push_back(record->GetNumber());
		else
			noTheme.fCommands.push_back(record->GetNumber());
	}
	// The signature names of grammar commands answer for their number unless a record took the name.
	for (const auto& [number, name] : fSignatureNames)
		fNames.emplace(FoldNameForLookup(name), number);
	fThemeNames.push_back(VString(kNoThemeName));
	// Taken after the name is appended, so number minus one is the index of that name, as
	// SortThemes expects.
	noTheme.fNumber = int32_t(fThemeNames.size());
	fThemes.push_back(std::move(noTheme));
	SortThemes();
}

void VLegacyLanguage::SortThemes()
{
	// Answers by reference, so the fallback has to be the name of a record that outlives the call.
	auto nameOf = [this](int32_t inNumber) -> const VString& {
		const VQzLanguageCommand* record = GetCommand(inNumber);
		return record ? record->GetName() : VQzLanguageCommand::GetEmpty()->GetName();
	};
	for (LanguageTheme& theme : fThemes)
		std::stable_sort(theme.fCommands.begin(), theme.fCommands.end(), [&](int32_t a, int32_t b) {
			return nameOf(a).CompareToString(nameOf(b), true) == CR_SMALLER;
		});
	// From here on a theme's position no longer follows its number; fNumber is the only way back
	// to its name.
	fThemes.erase(std::remove_if(fThemes.begin(), fThemes.end(), [](const LanguageTheme& t) { return t.fCommands.empty(); }), fThemes.end());
	// Equal theme names keep their numbers' order.
	std::stable_sort(fThemes.begin(), fThemes.end(), [this](const LanguageTheme& a, const LanguageTheme& b) {
		return fThemeNames[size_t(a.fNumber - 1)].CompareToString(fThemeNames[size_t(b.fNumber - 1)]) == CR_SMALLER;
	});
}

// Entry i belongs to command i + 1. No entry is null, so a call always lands in a body, if only
// one that raises an error.
void VLegacyLanguage::BuildBodyTables()
{
	fCooperative.assign(fRecords.size(), nullptr);
	fPreemptive.assign(fRecords.size(), nullptr);
	for (size_t i = 0; i < fRecords.size(); ++i) {
		const VQzLanguageCommand* record = fRecords[i];
		LanguageCommandProc body = record->GetBody();
		fCooperative[i] = body ? body : &UndefinedCommandBody;
		if (!body)
			fPreemptive[i] = &UndefinedCommandBody;
		else
			fPreemptive[i] = (record->GetFlags() & kCommandPreemptive) ? body : &NotPreemptiveCommandBody;
	}
}

bool VLegacyLanguage::LoadKeywords(VQzLocalizationManager* inManager)
{
	std::vector<VString> keywords(kKeywordCount);
	// List items count from 1. One missing text fails the whole load before SetKeywords is
	// reached.
	for (int32_t k = 1; k <= kKeywordCount; ++k)
		if (!inManager->GetListString(kKeywordsList, k, keywords[size_t(k - 1)]))
			return false;
	return SetKeywords(keywords);
}

// ---- Reading ---------------------------------------------------------------------------

LanguageCommandTable VLegacyLanguage::GetBodyTable(bool inPreemptive) const
{
	// The answer points into the vector, so it holds only until the tables are built again or
	// cleared.
	const std::vector<LanguageCommandProc>& table = inPreemptive ? fPreemptive : fCooperative;
	return LanguageCommandTable{ table.empty() ? nullptr : table.data(), int32_t(table.size()) };
}

void VLegacyLanguage::InstallAsProgramCatalogue() const
{
	// Hands over the tables as they are now: call it after BuildBodyTables, and again after each
	// rebuild.
	SetLanguageCommandTables(GetBodyTable(false), GetBodyTable(true));
	SetProgramLanguageCatalog(const_cast<VLegacyLanguage*>(this));
}

// Null means only that the number is out of range; a slot without a command answers the shared
// empty record, so callers test IsEmpty as well.
const VQzLanguageCommand* VLegacyLanguage::GetCommand(int32_t inNumber) const
{
	if (inNumber < 1 || size_t(inNumber) > fRecords.size())
		return nullptr;
	return fRecords[size_t(inNumber - 1)];
}

bool VLegacyLanguage::IsCommandDefined(int32_t inNumber) const
{
	const VQzLanguageCommand* record = GetCommand(inNumber);
	return record && !record->IsEmpty();
}

const uBYTE* VLegacyLanguage::GetCommandSyntax(int32_t inNumber) const
{
	const VQzLanguageCommand* record = GetCommand(inNumber);
	// Data shorter than the header counts as no syntax, so a caller can read the header without a
	// check. The pointer belongs to the record and ends with it.
	if (!record || record->IsEmpty() || record->GetSyntax().GetDataSize() < size_t(kSyntaxHeaderSize))
		return GetEmptyCommandSyntax();
	return static_cast<const uBYTE*>(record->GetSyntax().GetDataPtr());
}

bool VLegacyLanguage::IsPreemptiveCommand(int32_t inNumber) const
{
	const VQzLanguageCommand* record = GetCommand(inNumber);
	return record && (record->GetFlags() & kCommandPreemptive) != 0;
}

// Looks up with the same folding the index was made with. Command numbers start at 1, so 0 is free
// to mean unknown.
int32_t VLegacyLanguage::GetCommandNumber(const VString& inName) const
{
	auto found = fNames.find(FoldNameForLookup(inName));
	return found == fNames.end() ? 0 : found->second;
}

void VLegacyLanguage::GetCommandName(int32_t inNumber, VString& outName) const
{
	outName.Clear();
	if (const VQzLanguageCommand* record = GetCommand(inNumber))
		outName = record->GetName();
}

bool VLegacyLanguage::FindKeyword(const VString& inName, uint8_t& outTokenKind) const
{
	auto found = fKeywordKinds.find(FoldNameForLookup(inName));
	if (found == fKeywordKinds.end())
		return false;
	outTokenKind = found->second;
	return true;
}

void VLegacyLanguage::GetKeywordText(uint8_t inTokenKind, VString& outText) const
{
	outText.Clear();
	// fKeywords is either empty or exactly as long as the table of kinds, so the index fits both;
	// before a load the text stays empty.
	for (size_t k = 0; k < fKeywords.size(); ++k)
		if (kKeywordKinds[k] == inTokenKind) {
			outText = fKeywords[k];
			return;
		}
}

// ---- Bodies of missing commands --------------------------------------------------------

void UndefinedCommandBody(CommandCallBlock& ioBlock)
{
	// Stands in both tables for slots without a body, so such a call ends in a language error
	// instead of a jump through null.
	RaiseCommandError(kErrorUnknownCommand, ioBlock);
}

void NotPreemptiveCommandBody(CommandCallBlock& ioBlock)
{
	RaiseCommandError(kErrorCommandNotPreemptive, ioBlock);
}
