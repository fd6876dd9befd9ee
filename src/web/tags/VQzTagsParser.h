#pragma once

// The tag language of pages and processed texts: tags inside HTML comments (and the dollar
// forms of pages requested by URL) replaced by what they produce, evaluated in the language
// context of the process that processes the text. One parser is made, run and destroyed by
// one caller in one process; its caches, base folder and error list last across its runs.

#include "values/VLanguageParameterList.h"
#include "platform/base/VTypes.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"
#include "runtime/memory/MemHandles.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class VDBLanguageContext;
class VQzDatabase;
class VQzTokens;
class calcblock;
struct LanguageValue;

// Blocks (loops, conditions, includes) nest at most this deep; deeper fails the run.
constexpr int32_t kMaxTagBlockDepth = 256;
// Passes of one run at most.
constexpr int32_t kMaxTagPasses = 65;

// What a run knows of where it runs: the web request's credentials and the output's
// character set and escaping.
class VQzTagsParserContext {
public:
	VQzTagsParserContext(VDBLanguageContext* inContext, void* inTaskData);
	~VQzTagsParserContext();
	VQzTagsParserContext(const VQzTagsParserContext&) = delete;
	VQzTagsParserContext& operator=(const VQzTagsParserContext&) = delete;

	// The output's character set and send-extended flag for a page of the database: the web
	// settings for the host application, the database's own "text_conversion" settings for a
	// component or internal-dialog database; the defaults without a web request.
	void ReadTextConversion(const VQzDatabase* inDatabase);

	void* fTaskData;
	VDBLanguageContext* fContext; // retained
	bool fWebRequest = false;
	int32_t fSendExtended = 1;
	ulmo::CharSet fCharSet = ulmo::VTC_UTF_8;
};

class VQzTagsParser {
public:
	// inPagePath: the file of the text (empty for none), against which includes resolve.
	VQzTagsParser(VDBLanguageContext* inContext, const std::filesystem::path& inPagePath, bool inIncludesOff, void* inTaskData);
	~VQzTagsParser();
	VQzTagsParser(const VQzTagsParser&) = delete;
	VQzTagsParser& operator=(const VQzTagsParser&) = delete;

	// The input with every pass done into the output (emptied first, empty on failure);
	// VE_OK or the error that stopped a pass.
	[[nodiscard]] ulmo::VError ProcessTagsInText(const ulmo::VString& inInput, ulmo::VString& outOutput);

	void SetDollarForms(bool inOn) { fDollarForms = inOn; }
	// Whether a run could change the text: it holds a tag's opening ("<!--", "<!--#" then
	// "Qz"), a dollar form's ("$Qz") when they count, or a mark of what tags wrote. A text
	// without any comes out of ProcessTagsInText as it went in.
	static bool TextMayHoldTags(const ulmo::VString& inText, bool inDollarForms);
	// Cell 0 is no parameter; cells 1 to n are the text's $1 to $n. Callers swap their list in.
	VLanguageParameterList& GetParameters() { return fParameters; }
	// Language errors met while evaluating, in order (0 never stored).
	const std::vector<int16_t>& GetErrorList() const { return fErrors; }
	const VQzTagsParserContext& GetContext() const { return fRunContext; }
	// For pages served to a client whose output is read as the run's output character set.
	void SetOutputCharSet(ulmo::CharSet inCharSet, bool inSendExtended)
	{
		fRunContext.fCharSet = inCharSet;
		fRunContext.fSendExtended = inSendExtended ? 1 : 0;
	}

	// --- The scanners (one source each) and what they call; inDepth counts nested blocks.
	[[nodiscard]] ulmo::VError ProcessTagBlocks(const ulmo::UniChar* inText, int32_t inCount, ulmo::VString& ioOutput, int32_t inDepth);
	[[nodiscard]] ulmo::VError ProcessConditionBlocks(const ulmo::UniChar* inText, int32_t inCount, ulmo::VString& ioOutput, int32_t inDepth);
	[[nodiscard]] ulmo::VError ExecuteSimpleTags(const ulmo::UniChar* inText, int32_t inCount, ulmo::VString& ioOutput, int32_t inDepth);
	// A loop body of text and value tags, scanned once for every iteration: the text before
	// each tag, the tag's code and argument; the last part is the text after the last tag.
	struct ValueBodyPart {
		int32_t fTextStart;
		int32_t fTextEnd;
		int32_t fTagCode; // -1 for the last part
		ulmo::VString fArgument;
		MemHandle fFormula = nullptr; // the argument's tokens, owned by the parser
	};
	// False when the body holds anything else (other tags, dollar forms, marks, an
	// unterminated tag or an empty argument): ExecuteSimpleTags then runs it.
	bool ScanValueBody(const ulmo::UniChar* inText, int32_t inCount, std::vector<ValueBodyPart>& outParts);
	// What ExecuteSimpleTags writes for such a body.
	[[nodiscard]] ulmo::VError RunValueBody(const ulmo::UniChar* inText, const std::vector<ValueBodyPart>& inParts, ulmo::VString& ioOutput);
	// A value tag's output between the marks of what tags wrote.
	void WriteFinalTagValue(const ulmo::VString& inArgument, MemHandle inFormula, int32_t inTagCode, ulmo::VString& ioOutput);

	// The tokens of a formula (cached by exact text, owned by the parser); null when it does
	// not parse.
	MemHandle GetTokenizedFormula(const ulmo::VString& inText);
	// The boolean a condition gives; outFailed when it cannot be tokenized, fails or is no
	// boolean.
	bool EvaluateTagCondition(const ulmo::VString& inText, bool& outFailed);
	// One call of a loop method with the counter; outState is the loop's error state.
	bool CallLoopMethod(const ulmo::VString& inName, int32_t inCounter, int32_t& outState);
	// A value tag (codes of the tag table) writing into the output.
	void WriteTagValue(const ulmo::VString& inArgument, int32_t inTagCode, ulmo::VString& ioOutput);
	// The same with the argument's tokens (GetTokenizedFormula's, null when it does not parse).
	void WriteTagValueOfFormula(const ulmo::VString& inArgument, MemHandle inFormula, int32_t inTagCode, ulmo::VString& ioOutput);
	// QzSCRIPT and QzACTION: the tag text between "<!--" and "-->".
	bool RunActionTag(const ulmo::VString& inTagText, ulmo::VString& ioOutput);
	void RunCodeTag(const ulmo::VString& inCode);
	// Appends the characters escaped for HTML with the run's character set; inMarkerIsPlain
	// false: a leading U+0001 is dropped and the rest escaped all the same.
	void EscapeForHTML(const ulmo::UniChar* inChars, int32_t inCount, ulmo::VString& ioOutput, bool inMarkerIsPlain) const;
	// The text of a value (reals with "."); pictures are written by WriteTagValue.
	static void AppendValueAsText(const LanguageValue& inValue, ulmo::VString& ioOutput);
	void AddError(int16_t inCode)
	{
		if (inCode != 0)
			fErrors.push_back(inCode);
	}
	// Runs the loop of a QzLOOP block: body processed once an iteration; the error state
	// (0 for none) and the first error of an iteration.
	[[nodiscard]] ulmo::VError RunLoop(const ulmo::VString& inArgument, const ulmo::UniChar* inBody, int32_t inBodyCount, ulmo::VString& ioOutput, int32_t inDepth, int32_t& outState);
	// Between two iterations of a loop: yields to the other processes now and then, as method
	// loops do; 'ulmo' 206 once the process is killed, which ends the loop.
	[[nodiscard]] ulmo::VError LoopStep();
	// The error a simple tag leaves: the task's last error, or 'ulmo' 1 when the language
	// context holds a language error.
	ulmo::VError GetTagError() const;

	// --- Includes and the base folder (VQzTagsParser_include.cpp).
	bool IncludePage(const ulmo::VString& inArgument, ulmo::VString& ioOutput, int32_t inDepth);
	bool SetBaseFolder(const ulmo::VString& inArgument);
	bool GetRootFolder(std::filesystem::path& outFolder, bool inForceWebFolder) const;
	static bool ExtractBodyContent(const ulmo::VString& inText, ulmo::VString& outText, bool inWhole);
	// The web folder of the web request's server (empty when there is none).
	void SetWebFolder(const std::filesystem::path& inFolder) { fWebFolder = inFolder; }

	// The first 16 characters from inIndex, escaped, then the unterminated-tag message.
	void ReportUnterminatedTag(const ulmo::UniChar* inText, int32_t inCount, int32_t inIndex, ulmo::VString& ioOutput) const;
	// Writes a picture value as an img element served from the page cache (web requests).
	void WriteTagPicture(const LanguageValue& inPicture, ulmo::VString& ioOutput);

	bool IsPassOne() const { return fPassCounter == 1; }
	bool HasDollarForms() const { return fDollarForms; }
	void SetReprocess(bool inOn) { fReprocess = inOn; }

	VDBLanguageContext* GetLanguageContext() const { return fRunContext.fContext; }

	// An IF block as the scanners find it: positions of its tags and their prefix lengths.
	struct IfBlock {
		int32_t fStart = -1, fTagLength = 0;
		std::vector<std::pair<int32_t, int32_t>> fElseIfs;
		int32_t fElse = -1, fElseLength = 0;
		int32_t fEndIf = -1, fEndIfLength = 0;
		int32_t fDepth = 0;
	};
	// Classifies the IF-family comment at inPos into the block; true when it was one.
	// inElseIfWithSpace: the condition scanner's forms (the space after QzIF and QzELSEIF).
	static bool TrackIfTag(const ulmo::UniChar* inText, int32_t inCount, int32_t inPos, IfBlock& ioBlock, bool inElseIfWithSpace);
	// The branch the block's conditions choose, as [outFirst, outEnd); false for none.
	// outFailed / outFailedText: the last condition evaluated failed, and its text and kind.
	bool ChooseBranch(const ulmo::UniChar* inText, int32_t inCount, const IfBlock& inBlock, int32_t inIfTagEnd, int32_t& outFirst, int32_t& outEnd, bool& outFailed, bool& outFailedIsElseIf, ulmo::VString& outFailedText, ulmo::VString& ioOutput);

private:
	[[nodiscard]] int16_t EvaluateInRun(MemHandle inTokens, LanguageValue* outResult);
	// A formula that is an array variable alone: its current element's number written.
	bool WriteArrayVariableElement(MemHandle inFormula, ulmo::VString& ioOutput);
	// A formula that is an element of a text array indexed by a variable (aT{aT}, aT{$i}):
	// the element read in place into outValue; false leaves the formula to the evaluator
	// (other kinds, an index out of range).
	bool ReadTextArrayElement(MemHandle inFormula, LanguageValue& outValue);
	void WriteTagError(const char* inPrefix, const ulmo::VString& inArgument, const ulmo::VString& inMessage, ulmo::VString& ioOutput) const;

	VQzTagsParserContext fRunContext;
	VLanguageParameterList fParameters;
	std::filesystem::path fPagePath;
	std::filesystem::path fBaseFolder;
	std::filesystem::path fWebFolder;
	bool fIncludesOff;
	ulmo::VYieldPacer fYieldPacer; // of the loops' iterations
	bool fReprocess = false;
	bool fDollarForms = false;
	std::vector<int16_t> fErrors;
	int32_t fPassCounter = 0;
	// Found by the text in place (no key string is made for a lookup).
	struct TextHash {
		using is_transparent = void;
		size_t operator()(std::u16string_view inText) const noexcept { return std::hash<std::u16string_view>{}(inText); }
	};
	std::unordered_map<std::u16string, MemHandle, TextHash, std::equal_to<>> fFormulas;
	std::unordered_map<std::u16string, ulmo::VRefPtr<VQzTokens>, TextHash, std::equal_to<>> fCode;
	// Per formula of the cache: whether it is a variable alone, and which (scope, name);
	// or an element of a variable indexed by a variable, and the index's.
	struct PlainVariable {
		bool fIsVariable = false;
		bool fIsElement = false;
		uint8_t fScope = 0;
		std::array<uBYTE, 256> fName{};
		uint8_t fIndexScope = 0;
		std::array<uBYTE, 256> fIndexName{};
	};
	const PlainVariable& ClassifyFormula(MemHandle inFormula);
	std::unordered_map<MemHandle, PlainVariable> fPlainVariables;
	// Canonical paths of the files being included, so that a chain back to one is refused.
	std::unordered_set<std::string> fIncluding;
	calcblock* fFrame = nullptr; // of the current run
	void* fLocals = nullptr; // VQzVariables of the current run
};

// A localized message of a string list; "STR# list,item" when it is missing.
ulmo::VString GetTagMessage(int32_t inList, int32_t inItem);
