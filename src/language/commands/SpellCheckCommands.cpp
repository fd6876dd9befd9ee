// The spell checking commands over the program's spell checker, one for every process: a
// text's first misspelled word after a position with its suggestions (1215), words learnt
// (1214), the dictionaries (1204), the current one read (1205) and chosen (904).

#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/tasks/VQzTask.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "widgets/treeview/VTreeViewStack.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VMessage.h"
#include "platform/panes/VSpellChecker.h"

#include <vector>

using namespace ulmo;

namespace {

// Hunspell's loading of a dictionary recurses deeply: below this much free stack the change
// is made on the main task.
constexpr sLONG kHunspellStackNeed = 0x40000;

bool HasStackForHunspell() { return !VSpellChecker::Get().IsImplHunSpell() || CheckFreeStackSize() >= kHunspellStackNeed; }

// A non-zero ID, else the name as a dictionary name, else as a language.
bool ChooseDictionary(const VString& inName, uLONG inID)
{
	VSpellChecker& checker = VSpellChecker::Get();
	if (inID != 0)
		return checker.SetDictionaryID(inID);
	return checker.SetDictionaryName(inName) || checker.SetLanguage(inName);
}

// The choice made on the main task for a process with too little stack of its own.
class VMessage_SpellSetCurrentDictionary final : public VMessage {
public:
	VMessage_SpellSetCurrentDictionary(const VString& inName, uLONG inID) : fName(inName), fID(inID) {}
	bool GetResult() const { return fResult; }

protected:
	void DoExecute() override
	{
		fResult = true;
		if (!HasStackForHunspell()) {
			(void)ShowStackOverflowAlert();
			fResult = false;
			return;
		}
		fResult = ChooseDictionary(fName, fID);
	}

private:
	const VString fName;
	const uLONG fID;
	bool fResult = false;
};

// Posted to the main task; the process yields until it is answered (a wait that did not
// yield would hold the main task's fibers, the main one among them).
bool ChooseDictionaryOnMainTask(const VString& inName, uLONG inID)
{
	if (inName.IsEmpty() && inID == 0)
		return false;
	VRefPtr<VMessage_SpellSetCurrentDictionary> message(new VMessage_SpellSetCurrentDictionary(inName, inID), false);
	if (message->PostTo(VTask::GetMain()) != VE_OK)
		return false;
	while (!message->IsAnswered())
		VTask::YieldNow();
	return !message->IsAborted() && message->GetResult();
}

// 1215: text; position; length; start (1-based) [; suggestions].
void SpellCheckText(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	const int32_t start = GetParamLong(ioBlock, 4) - 1;
	VSpellChecker& checker = VSpellChecker::Get();
	std::vector<SpellCheckResult> results;
	checker.SpellCheck(text.GetCPointer(), text.GetLength(), results, kSpellCheckSpelling);
	const SpellCheckResult* found = nullptr;
	for (const SpellCheckResult& result : results)
		if (result.fLength > 0 && result.fStart + result.fLength > start) {
			found = &result;
			break;
		}
	SetParamLong(ioBlock, 2, found ? found->fStart + 1 : 0);
	SetParamLong(ioBlock, 3, found ? found->fLength : 0);
	SetSuccessFlag(ioBlock, found ? 0 : 1);
	if (ioBlock.count != 5)
		return;
	std::vector<VString> guesses;
	if (found)
		checker.GetGuessesForWord(text.GetSubString(found->fStart + 1, found->fLength), guesses);
	(void)SetParamTextArray(ioBlock, 5, guesses);
}

// 1214: a word, or an array of words; the success flag tells whether every one was learnt.
void LearnWords(CommandCallBlock& ioBlock)
{
	VSpellChecker& checker = VSpellChecker::Get();
	bool learnt = true;
	if (IsTextKind(GetParamKind(ioBlock, 1))) {
		VString word;
		(void)GetParamString(ioBlock, 1, word);
		learnt = checker.LearnWord(word);
	} else {
		StParamValue array(ioBlock, 1);
		const uBYTE kind = array.Get().fKind;
		if (kind != lkTextArray && kind != lkUnicodeTextArray && kind != lkFixedTextArray) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		const int32_t count = GetLanguageArraySize(array.Get());
		for (int32_t i = 1; i <= count; ++i) {
			VString word;
			(void)GetTextArrayElement(array.Get(), i, word);
			learnt = checker.LearnWord(word) && learnt;
		}
	}
	SetSuccessFlag(ioBlock, learnt ? 1 : 0);
}

// 1204: IDs; names; language names.
void ListDictionaries(CommandCallBlock& ioBlock)
{
	if (ioBlock.count != 3)
		return;
	VSpellChecker& checker = VSpellChecker::Get();
	std::vector<sLONG> ids;
	std::vector<VString> names, languages;
	VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
	for (const SpellDictionaryInfo& info : checker.GetAvailableDictionaries()) {
		ids.push_back(sLONG(info.fID));
		names.push_back(info.fName);
		VString language;
		DialectCode dialect = 0;
		if (!intl || !checker.DictionaryNameToDialectCode(info.fName, dialect) || !intl->GetLocalizedLanguageName(dialect, language) || language.IsEmpty())
			language = VString("unknown");
		languages.push_back(language);
	}
	if (SetParamLongArray(ioBlock, 1, ids) && SetParamTextArray(ioBlock, 2, names))
		(void)SetParamTextArray(ioBlock, 3, languages);
}

// 1205.
void GetCurrentDictionaryID(CommandCallBlock& ioBlock) { SetResultLong(ioBlock, int32_t(VSpellChecker::Get().GetDictionaryID())); }

// 904: a dictionary name or language, or a dictionary ID.
void SetCurrentDictionary(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	if (ioBlock.count != 1)
		return;
	VString name;
	uLONG id = 0;
	if (IsTextKind(GetParamKind(ioBlock, 1)))
		(void)GetParamString(ioBlock, 1, name);
	else
		id = uLONG(GetParamLong(ioBlock, 1));
	if (HasPendingLanguageError(ioBlock))
		return;
	bool chosen = false;
	if (HasStackForHunspell())
		chosen = ChooseDictionary(name, id);
	else if (GetCurrentCooperativeProcess())
		chosen = ChooseDictionaryOnMainTask(name, id);
	else
		(void)ShowStackOverflowAlert();
	SetSuccessFlag(ioBlock, chosen ? 1 : 0);
}

} // namespace

const CommandRow kSpellCheckRows[] = {
	{ 1215, &SpellCheckText, 0 },
	{ 1214, &LearnWords, 0 },
	{ 1204, &ListDictionaries, 0 },
	{ 1205, &GetCurrentDictionaryID, 0 },
	{ 904, &SetCurrentDictionary, 0 },
};

QZ_REGISTER_COMMAND_ROWS(SpellCheckCommands, kSpellCheckRows);
