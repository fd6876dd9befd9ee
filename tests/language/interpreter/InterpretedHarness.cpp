/*
 * Runs method texts in-process through the interpreter, against a small command table whose bodies
 * live here. One pair of grammar maps feeds the syntax provider, the test catalogue and the
 * handler table, so a command's parsing and its body rest on the same line. SetUp saves the
 * process-wide tables, provider and runner before it installs its own and makes one process;
 * TearDown puts the saved ones back. Run tokenizes a text, executes it in a frame of that process
 * and keeps the locals for Local to display. Bodies report what they saw through static counters
 * and lists, which SetUp resets for each test.
 */
#include "support/LanguageServiceDoubles.h"
#include "InterpretedHarness.h"

#include "database/access/VDBBaseContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VListSyntaxAnalyser.h"
#include "language/objects/VQzVariables.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "resources/CodeSourcesEpoch.h"
#include "runtime/formats/NumberText.h"

#include <algorithm>
#include <new>

using namespace ulmo;

std::function<void(CommandCallBlock&)> InterpretedTest::sHook;
std::vector<std::string> InterpretedTest::sSqlTexts;
int32_t InterpretedTest::sSqlBegins = 0;
int32_t InterpretedTest::sSqlEnds = 0;
int32_t InterpretedTest::sCommandCalls = 0;

namespace {

const std::map<int32_t, const char*>& SyntaxLines()
{
	static const std::map<int32_t, const char*> sLines = {
		{ kHookCommand, "alert_show : 29 : a ; a'" },
		{ kVariableHookCommand, "R <== values_sum : 7 : y ; a'" },
		{ kObjectCommand, "o <== object_new : 8 : { a ; e }" },
		{ kObjectCreateCommand, "o <== object_create : 8 : X | { a ; E }" },
		{ kCollectionCreateCommand, "j <== collection_create : 9 : X | { E }" },
		{ kSqlExecuteCommand, "sql_block_execute : 64 : a ; *' ; { E }" },
		{ kSqlBeginCommand, "sql_block_begin : 64" },
		{ kSqlEndCommand, "sql_block_end : 64" },
		{ kToTextCommand, "a <== value_to_text : 3 : e ; a' | L' ; L'" },
		{ kSubstringCommand, "a <== text_substring : 3 : a ; L ; L'" },
		{ kLengthCommand, "L <== text_length : 3 : a" },
		{ kFindCommand, "L <== text_find : 3 : a ; a ; L' ; v' ; *'" },
		{ kReplaceCommand, "a <== text_replace : 3 : a ; a ; a ; L' ; *'" },
		{ kMatchCommand, "B <== text_regular_expression_match : 3 : a ; a ; L' ; v' ; v' ; *'" },
	};
	return sLines;
}

// Commands that run their own bodies in the harness, with their grammar lines: the declarations,
// the array edits and a few value commands, so that methods declare typed variables and arrays
// and edit them as an application's do.
const std::map<int32_t, const char*>& RealCommandLines()
{
	// The numbers are the keys used everywhere: the line's place in RealBody's grammar, and the
	// handler's index plus one in SetUp.
	static const std::map<int32_t, const char*> sLines = {
		{ 34, "B <== boolean_not : 1 : B" },
		{ 82, "B <== value_is_undefined : 1 : e" },
		{ 102, "D <== date_from_text : 6 : a | D" },
		{ 179, "T <== time_from_text : 6 : a | L" },
		{ 393, "D <== date_add : 6 : D ; L ; L ; L" },
		{ 219, "array_declare_real : 2 : v ; L ; L'" },
		{ 220, "array_declare_integer : 2 : v ; L ; L'" },
		{ 221, "array_declare_long : 2 : v ; L ; L'" },
		{ 222, "array_declare_text : 2 : v ; L ; L'" },
		{ 223, "array_declare_boolean : 2 : v ; L ; L'" },
		{ 224, "array_declare_date : 2 : v ; L ; L'" },
		{ 280, "array_declare_pointer : 2 : v ; L ; L'" },
		{ 1223, "array_declare_time : 2 : v ; L ; L'" },
		{ 227, "array_elements_insert : 2 : v ; L ; L'" },
		{ 228, "array_elements_delete : 2 : v ; L ; L'" },
		{ 274, "L <== array_size : 2 : v" },
		{ 283, "variable_declare_long : 73 : v ; { v }" },
		{ 284, "variable_declare_text : 73 : v ; { v }" },
		{ 285, "variable_declare_real : 73 : v ; { v }" },
		{ 301, "variable_declare_pointer : 73 : v ; { v }" },
		{ 305, "variable_declare_boolean : 73 : v ; { v }" },
		{ 306, "variable_declare_time : 73 : v ; { v }" },
		{ 307, "variable_declare_date : 73 : v ; { v }" },
	};
	return sLines;
}

// The syntax line of a command the harness gives a body to; null for others.
const char* HarnessSyntaxLine(int32_t inCommand)
{
	if (auto line = SyntaxLines().find(inCommand); line != SyntaxLines().end())
		return line->second;
	if (auto line = RealCommandLines().find(inCommand); line != RealCommandLines().end())
		return line->second;
	return nullptr;
}

// The bodies the program registers for those commands, read from a catalogue of their lines
// alone.
LanguageCommandProc RealBody(int32_t inCommand)
{
	// Built on the first call and kept for the process, so the catalogue is loaded once, however
	// many commands are asked for.
	static const std::map<int32_t, LanguageCommandProc> sBodies = [] {
		std::string grammar;
		// The map is ordered, so its last key is the highest number, here 1223.
		const int32_t last = RealCommandLines().rbegin()->first;
		// Commands are numbered by line, so each number without an entry still gets an empty line.
		// Command 34 comes out right only because 33 bare line ends precede it.
		for (int32_t n = 1; n <= last; ++n) {
			auto line = RealCommandLines().find(n);
			grammar += std::string(line != RealCommandLines().end() ? line->second : "") + "\r";
		}
		VLegacyLanguage catalog;
		std::map<int32_t, LanguageCommandProc> bodies;
		// A grammar that does not load leaves the map empty; RealBody then answers null for each
		// command, which the expectation in SetUp reports.
		if (!catalog.LoadGrammarText(VString(grammar.c_str()), nullptr))
			return bodies;
		for (const char* set : { "ArrayCommands", "VariableCommands", "NumberCommands", "DateCommands" })
			VCommandRows::Find(set)->Fill(catalog);
		// Only commands with a line above are copied; whatever else the command sets fill in is
		// ignored.
		for (const auto& [command, line] : RealCommandLines())
			if (const VQzLanguageCommand* record = catalog.GetCommand(command))
				bodies[command] = record->GetBody();
		return bodies;
	}();
	auto found = sBodies.find(inCommand);
	return found != sBodies.end() ? found->second : nullptr;
}

bool ProvideSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	// Callers receive pointers into these buffers. A std::map does not move its entries when
	// others are added, so a pointer given out earlier stays valid; a vector would break that.
	static std::map<int32_t, VSyntaxBuffer> sBuffers;
	const char* line = HarnessSyntaxLine(inCommand);
	if (!line)
		return false;
	auto found = sBuffers.find(inCommand);
	// A line is analysed at the first request for its command. One that fails is not stored, so it
	// is analysed again, and refused again, next time.
	if (found == sBuffers.end()) {
		VListSyntaxAnalyser analyser;
		VSyntaxBuffer buffer;
		VString name;
		int32_t theme = 0;
		if (!analyser.AnalyseSyntax(VString(line), buffer, name, theme))
			return false;
		found = sBuffers.emplace(inCommand, std::move(buffer)).first;
	}
	*outBuffer = static_cast<const uBYTE*>(found->second.GetDataPtr());
	*outSize = int32_t(found->second.GetDataSize());
	*outAvailable = true;
	return true;
}

// The result kind of the command's grammar line.
uBYTE ProvideResultKind(int32_t inCommand)
{
	const char* line = HarnessSyntaxLine(inCommand);
	VListSyntaxAnalyser analyser;
	VSyntaxBuffer grammar;
	// The test of line comes first because VString must not be built from a null pointer; an
	// unknown command answers lkUndefined, as does a line that cannot be analysed.
	return line && analyser.AnalyseGrammar(VString(line), grammar) ? GetGrammarResultLanguageKind(grammar) : uBYTE(lkUndefined);
}

VCommandSyntaxDouble sInterpretedSyntax{ &ProvideSyntax, &ProvideResultKind };

void HookBody(CommandCallBlock& ioBlock)
{
	// Calling an empty std::function throws, so without a hook the command does nothing.
	if (InterpretedTest::sHook)
		InterpretedTest::sHook(ioBlock);
}

void ObjectBody(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	// params is 0-based, and the bound drops a name without a value: with three parameters only 0
	// and 1 make a pair.
	for (int32_t n = 0; n + 1 < ioBlock.count; n += 2) {
		VString name;
		LanguageValueToString(*ioBlock.params[n], name);
		VJSONValue value;
		LanguageValueToJSON(*ioBlock.params[n + 1], value, 0);
		object->SetProperty(name, value);
	}
	// The old value is cleared while the cell's kind still describes it, before kind and reference
	// are overwritten.
	ClearLanguageValue(*ioBlock.result);
	ioBlock.result->fKind = lkObject;
	// The cell gets a reference of its own, since the local pointer gives up its reference when
	// the body returns.
	SetCellReference(*ioBlock.result, RetainRefCountable(object.Get()));
}

// As the catalogue's bodies: pairs read by the parameter getters (a trailing name ignored),
// undefined elements as null.
void ObjectCreateBody(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	// The getters count parameters from 1, unlike the params array in ObjectBody. With three
	// parameters, n = 3 fails the test 4 <= 3, so the lone name is never read.
	for (int32_t n = 1; n + 1 <= ioBlock.count; n += 2) {
		VString name;
		GetParamString(ioBlock, n, name);
		VJSONValue value;
		GetParamJSON(ioBlock, n + 1, value);
		object->SetProperty(name, value);
	}
	SetResultObject(ioBlock, object.Get());
}

void CollectionCreateBody(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONArray> array(new VJSONArray, false);
	// Each parameter gives one element, so positions match the call's and a call without
	// parameters gives an empty collection.
	for (int32_t n = 1; n <= ioBlock.count; ++n) {
		VJSONValue value;
		GetParamJSON(ioBlock, n, value);
		if (value.IsUndefined())
			value.SetNull();
		array->Push(std::move(value));
	}
	SetResultCollection(ioBlock, array.Get());
}

void ToTextBody(CommandCallBlock& ioBlock)
{
	++InterpretedTest::sCommandCalls;
	std::string text = DisplayValue(*ioBlock.params[0]);
	// The integer 5 with the format "##" gives "5|##", which shows a test that both parameters
	// arrived.
	if (ioBlock.count > 1)
		text += "|" + DisplayValue(*ioBlock.params[1]);
	SetResultString(ioBlock, VString(text.c_str()));
}

void SubstringBody(CommandCallBlock& ioBlock)
{
	++InterpretedTest::sCommandCalls;
	VString text;
	LanguageValueToString(*ioBlock.params[0], text);
	// A start of 0 or less reads as 1 and the count is not shortened for it: "hello" from -1 for 2
	// gives "he".
	const int32_t start = std::max(GetLanguageValueAsLong(*ioBlock.params[1]), 1);
	const int32_t count = ioBlock.count > 2 ? GetLanguageValueAsLong(*ioBlock.params[2]) : int32_t(text.GetLength());
	VString part;
	// The count is cut to what remains: "hello" from 4 for 10 takes min(10, 5 - 4 + 1) = 2
	// characters, "lo". A start of 6, or a count of 0 or less, leaves the part empty.
	if (start <= int32_t(text.GetLength()) && count > 0)
		text.GetSubString(start, std::min(count, int32_t(text.GetLength()) - start + 1), part);
	SetResultString(ioBlock, part);
}

void LengthBody(CommandCallBlock& ioBlock)
{
	++InterpretedTest::sCommandCalls;
	VString text;
	LanguageValueToString(*ioBlock.params[0], text);
	if (text == VString("!")) {
		// The body returns at once after raising, so the result cell is not set.
		RaiseCommandError(kErrorOutOfRange, ioBlock);
		return;
	}
	if (text == VString("!!"))
		throw std::bad_alloc(); // as a body whose allocation failed
	SetResultLong(ioBlock, int32_t(text.GetLength()));
}

// The count is tested before the marker is read, so callers may ask about parameters the call did
// not pass.
bool IsStarParameter(CommandCallBlock& ioBlock, int32_t inNumber)
{
	uint8_t marker = 0;
	return inNumber <= ioBlock.count && GetParamMarker(ioBlock, inNumber, &marker) && marker == 3;
}

// The 0-based place of the pattern in the text from inFrom, ASCII case ignored unless exact.
size_t FindFrom(const std::u16string& inText, const std::u16string& inPattern, size_t inFrom, bool inExact)
{
	// Only A to Z are folded, by adding 32 ('A', 65, becomes 'a', 97); accented letters must match
	// exactly in either mode.
	auto fold = [inExact](char16_t c) { return !inExact && c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
	// The bound is written as a sum because the sizes are unsigned: a difference would wrap when
	// the pattern is longer than the text. An empty pattern would match at inFrom, so callers rule
	// it out before the call.
	for (size_t i = inFrom; i + inPattern.size() <= inText.size(); ++i)
		if (std::equal(inPattern.begin(), inPattern.end(), inText.begin() + std::ptrdiff_t(i), [&](char16_t a, char16_t b) { return fold(a) == fold(b); }))
			return i;
	return std::u16string::npos;
}

// What the find and match doubles read alike: the pattern, the text, the start (parameter
// 3), the star among the three parameters from inFirstStar (0 when none) and the last
// parameter before it; false, the error raised, for the pattern "!".
struct SearchParameters {
	VString fPattern, fText;
	int32_t fStart = 1;
	int32_t fStar = 0;
	int32_t fLast = 0;
};

bool ReadSearchParameters(CommandCallBlock& ioBlock, int32_t inFirstStar, SearchParameters& outParameters)
{
	++InterpretedTest::sCommandCalls;
	// The search stops at the first star. Places past the call's last parameter are tried too and
	// simply answer false.
	for (int32_t n = inFirstStar; n <= inFirstStar + 2 && !outParameters.fStar; ++n)
		if (IsStarParameter(ioBlock, n))
			outParameters.fStar = n;
	// A star at place 4 gives fLast 3, so the caller does not take the star for the variable it
	// would write to at place 4.
	outParameters.fLast = outParameters.fStar ? outParameters.fStar - 1 : ioBlock.count;
	GetParamString(ioBlock, 1, outParameters.fPattern);
	GetParamString(ioBlock, 2, outParameters.fText);
	// With the star as third parameter fLast is 2, and the start keeps its default of 1.
	if (outParameters.fLast >= 3)
		outParameters.fStart = GetParamLong(ioBlock, 3);
	if (outParameters.fPattern == VString("!")) {
		RaiseCommandError(kErrorOutOfRange, ioBlock);
		return false;
	}
	return true;
}

void FindBody(CommandCallBlock& ioBlock)
{
	SearchParameters read;
	if (!ReadSearchParameters(ioBlock, 3, read))
		return;
	const VString& pattern = read.fPattern;
	const int32_t star = read.fStar, last = read.fLast, start = read.fStart;
	const std::u16string units(read.fText.View());
	// The 1-based start becomes a 0-based index, raised to 1 before the cast so that a negative
	// one cannot turn into a huge size. Searching "b" in "abcb" from 3 begins at index 2, finds
	// index 3 and answers 4.
	const size_t at = pattern.IsEmpty() ? std::u16string::npos : FindFrom(units, std::u16string(pattern.View()), size_t(std::max(start, 1) - 1), star != 0);
	// The variable is written even without a match, as 0, so no length from an earlier call
	// remains in it.
	if (last >= 4)
		SetParamLong(ioBlock, 4, at == std::u16string::npos ? 0 : pattern.GetLength());
	SetResultLong(ioBlock, at == std::u16string::npos ? 0 : int32_t(at + 1));
}

void ReplaceBody(CommandCallBlock& ioBlock)
{
	++InterpretedTest::sCommandCalls;
	// The star stands fourth when the count is left out, fifth when it is given.
	const bool star = IsStarParameter(ioBlock, 4) || IsStarParameter(ioBlock, 5);
	VString text, oldText, newText;
	GetParamString(ioBlock, 1, text);
	GetParamString(ioBlock, 2, oldText);
	GetParamString(ioBlock, 3, newText);
	// A call without a count makes at most 1000 replacements.
	int32_t count = 1000;
	if (ioBlock.count >= 4 && !IsStarParameter(ioBlock, 4))
		count = GetParamLong(ioBlock, 4);
	std::u16string units(text.View());
	const std::u16string pattern(oldText.View()), replacement(newText.View());
	// The search resumes after the inserted text, which is therefore never searched itself: "aXa"
	// with "a" replaced by "aa" becomes "aaXa", goes on from index 2 and ends as "aaXaa". A count
	// of 0 or less leaves the text alone.
	for (size_t at = 0; !pattern.empty() && count-- > 0 && (at = FindFrom(units, pattern, at, star)) != std::u16string::npos; at += replacement.size())
		units.replace(at, pattern.size(), replacement);
	if (star)
		units += u"|*";
	SetResultString(ioBlock, VString(std::u16string_view(units)));
}

void MatchBody(CommandCallBlock& ioBlock)
{
	SearchParameters read;
	if (!ReadSearchParameters(ioBlock, 4, read))
		return;
	// The star only marks where the parameters end here; unlike in FindBody it does not change how
	// letters compare.
	const int32_t last = read.fLast, start = read.fStart;
	const std::u16string units(read.fText.View()), wanted(read.fPattern.View());
	size_t at = std::u16string::npos;
	// Without a start the whole text must equal the pattern, so "b" does not match "abc", while an
	// empty pattern matches an empty text. With a start an empty pattern never matches.
	if (last < 3)
		at = units == wanted ? 0 : std::u16string::npos;
	else if (!wanted.empty())
		at = FindFrom(units, wanted, size_t(std::max(start, 1) - 1), true);
	const bool found = at != std::u16string::npos;
	if (last >= 4)
		SetParamLong(ioBlock, 4, found ? int32_t(at + 1) : 0);
	if (last >= 5)
		SetParamLong(ioBlock, 5, found ? int32_t(wanted.size()) : 0);
	SetResultBoolean(ioBlock, found);
}

void SqlExecuteBody(CommandCallBlock& ioBlock)
{
	VString text;
	// A parameter that is missing or not a text is recorded as a placeholder, so sSqlTexts has one
	// entry for each call, in call order.
	if (ioBlock.count >= 1 && IsTextKind(ioBlock.params[0]->fKind))
		LanguageValueToString(*ioBlock.params[0], text);
	else
		text = VString("<not a text>");
	InterpretedTest::sSqlTexts.push_back(text.ToUTF8());
}

} // namespace

// Tests compare these strings, and ToTextBody builds its result from them, so a change of format
// here also changes what value_to_text answers.
std::string DisplayValue(const LanguageValue& inValue)
{
	switch (inValue.fKind) {
		case lkReal:
			return FormatRealText(CellGet<double>(&inValue, kValueOffset), '.').ToUTF8();
		case lkLongInteger:
			return std::to_string(CellGet<int32_t>(&inValue, kValueOffset));
		case lkBoolean:
			return inValue.fPayload[0] ? "True" : "False";
		case lkDate:
			// The parts are not padded: 5 March 2024 shows as 2024-3-5.
			return std::to_string(CellGet<int16_t>(&inValue, kDateYearOffset)) + "-" + std::to_string(CellGet<int16_t>(&inValue, kDateMonthOffset)) + "-"
				+ std::to_string(CellGet<int16_t>(&inValue, kDateDayOffset));
		case lkTime:
			// The prefix tells a time from a long integer holding the same number.
			return "time " + std::to_string(CellGet<int32_t>(&inValue, kValueOffset));
		case lkObject:
		case lkCollection: {
			VJSONValue json;
			LanguageValueToJSON(inValue, json, 0);
			VString text;
			return json.Stringify(text) == VE_OK ? text.ToUTF8() : std::string("<not stringified>");
		}
		default: {
			VString text;
			if (IsTextKind(inValue.fKind) && LanguageValueToString(inValue, text))
				return text.ToUTF8();
			// Kinds without a display of their own, and texts that could not be converted, show
			// their kind number, so an unexpected value is visible in a failed comparison.
			return "<kind " + std::to_string(inValue.fKind) + ">";
		}
	}
}

VQzTokens* InterpretedDatabase::RetainMethodCode(sLONG inMethodID, sWORD* outError)
{
	// Ids past those of the texts are read from the structure, as an application's methods.
	if (inMethodID > sLONG(fCode.size()) && GetResourceContainer())
		return VQzDatabase::RetainMethodCode(inMethodID, outError);
	// Ids run from 1 to the number of texts. With two texts, id 3 reaches this test only when no
	// container is set, and fails; 0 and negative ids fail in either case.
	if (inMethodID < 1 || inMethodID > sLONG(fCode.size())) {
		*outError = kErrorNoMethod;
		return nullptr;
	}
	*outError = 0;
	// The caller gets a reference of its own, so code being run outlives its replacement by
	// ReplaceMethodText.
	return RetainRefCountable(fCode[size_t(inMethodID - 1)].Get());
}

bool InterpretedDatabase::IsMethodCodeCurrent(sLONG inMethodID, const VQzTokens* inCode) const
{
	// This routing must stay the same as in RetainMethodCode, or code from one source would be
	// checked against the other.
	if (inMethodID > sLONG(fCode.size()) && GetResourceContainer())
		return VQzDatabase::IsMethodCodeCurrent(inMethodID, inCode);
	// Currency is identity of the token object, not equal content: replacing a method by the very
	// same text still makes the old code out of date.
	return inCode && inMethodID >= 1 && inMethodID <= sLONG(fCode.size()) && fCode[size_t(inMethodID - 1)].Get() == inCode;
}

void InterpretedDatabase::AddMethodText(const std::string& inName, const std::string& inText)
{
	std::string text = inText;
	// The tokenizer is given lines ended by a carriage return, while tests write "\n".
	for (char& c : text)
		if (c == '\n')
			c = '\r';
	VQzTokens* tokens = TokenizeText(VString(text.c_str()), 0);
	// A text that does not tokenize fails the test and returns before anything is added, so fCode
	// and fNames stay in step.
	ASSERT_NE(tokens, nullptr);
	fCode.emplace_back(tokens, false);
	fNames.push_back(inName);
	// The size is read after the push, so the first method gets id 1, the id by which
	// RetainMethodCode finds slot 0.
	VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(this, sLONG(fCode.size()), VString(inName.c_str())), false);
	AddMethod(method.Get());
}

void InterpretedDatabase::ReplaceMethodText(const std::string& inName, const std::string& inText)
{
	std::string text = inText;
	for (char& c : text)
		if (c == '\n')
			c = '\r';
	const auto named = std::find(fNames.begin(), fNames.end(), inName);
	ASSERT_NE(named, fNames.end()) << inName;
	VQzTokens* tokens = TokenizeText(VString(text.c_str()), 0);
	ASSERT_NE(tokens, nullptr);
	// The slot is kept and with it the method's id. It is reached only once the new text has
	// tokenized, so a failure leaves the old code in place.
	fCode[size_t(named - fNames.begin())] = VRefPtr<VQzTokens>(tokens, false);
	NoteCodeSourcesChanged(); // the old code is not current any more
}

void InterpretedTest::SetUp()
{
	CodeTest::SetUp();
	for (int32_t command : { kObjectCreateCommand, kCollectionCreateCommand, kFindCommand, kReplaceCommand, kMatchCommand })
		fCatalog.SetCommand(command, VString(SyntaxLines().at(command)));
	for (const auto& [command, line] : RealCommandLines())
		fCatalog.SetCommand(command, VString(line));
	// Both tables are read before SetLanguageCommandTables replaces them, and TearDown hands them
	// back in this order.
	fSavedTables[0] = GetLanguageCommandTable(false);
	fSavedTables[1] = GetLanguageCommandTable(true);
	// With no runner installed null is saved, and TearDown installs that null again.
	fSavedRunner = ProjectMethodRunnerSlot().IsInstalled() ? &ProjectMethodRunnerSlot().Get() : nullptr;
	// The vector is static because the installed tables point into its data; it is filled by the
	// first SetUp and shared by later tests.
	static std::vector<LanguageCommandProc> sHandlers = [] {
		// Sized by the highest number with a body, 1472, whose handler sits at index 1471. A
		// command with a higher number needs a larger size, or its index falls outside the vector.
		std::vector<LanguageCommandProc> handlers(kCollectionCreateCommand, nullptr);
		handlers[kHookCommand - 1] = &HookBody;
		handlers[kVariableHookCommand - 1] = &HookBody;
		handlers[kObjectCommand - 1] = &ObjectBody;
		handlers[kObjectCreateCommand - 1] = &ObjectCreateBody;
		handlers[kCollectionCreateCommand - 1] = &CollectionCreateBody;
		handlers[kSqlExecuteCommand - 1] = &SqlExecuteBody;
		handlers[kToTextCommand - 1] = &ToTextBody;
		handlers[kSubstringCommand - 1] = &SubstringBody;
		handlers[kLengthCommand - 1] = &LengthBody;
		handlers[kFindCommand - 1] = &FindBody;
		handlers[kReplaceCommand - 1] = &ReplaceBody;
		handlers[kMatchCommand - 1] = &MatchBody;
		handlers[kSqlBeginCommand - 1] = [](CommandCallBlock&) { ++sSqlBegins; };
		handlers[kSqlEndCommand - 1] = [](CommandCallBlock&) { ++sSqlEnds; };
		for (const auto& [command, line] : RealCommandLines()) {
			handlers[size_t(command - 1)] = RealBody(command);
			// Checked while the static vector is built, so a missing body is reported by the first
			// test of the process only.
			EXPECT_NE(handlers[size_t(command - 1)], nullptr) << line;
		}
		return handlers;
	}();
	LanguageCommandTable table{ sHandlers.data(), int32_t(sHandlers.size()) };
	SetLanguageCommandTables(table, table);
	fSavedProvider = CommandSyntaxProviderSlot().Install(&sInterpretedSyntax);
	sHook = nullptr;
	sSqlTexts.clear();
	sSqlBegins = sSqlEnds = 0;
	sCommandCalls = 0;

	fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(&fDb, nullptr)), false);
	ASSERT_TRUE(fRoot);
	fDb.SetLanguageRoot(fRoot.Get());
	// NewProcess passes this base to the context, so it has to exist before the first process is
	// made.
	fBase = VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
	fContext = NewProcess();
	ASSERT_TRUE(fContext);
	// This pointer holds no reference: it is usable only as long as fContext keeps the context it
	// came from.
	fInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
	ASSERT_NE(fInterpreted, nullptr);
}

void InterpretedTest::TearDown()
{
	// A hook may capture variables of the test that set it, so it must not remain after the test.
	sHook = nullptr;
	fLocals = nullptr;
	// Locals and context go before the root they were made under, and the database lets go of the
	// root before the last member reference to it is dropped.
	fContext = nullptr;
	fDb.SetLanguageRoot(nullptr);
	fRoot = nullptr;
	SetLanguageCommandTables(fSavedTables[0], fSavedTables[1]);
	CommandSyntaxProviderSlot().Install(fSavedProvider);
	ProjectMethodRunnerSlot().Install(fSavedRunner);
	CodeTest::TearDown();
}

VRefPtr<VDBLanguageContext> InterpretedTest::NewProcess()
{
	// Processes made here share the database and fBase; the caller holds the new one's reference.
	return VRefPtr<VDBLanguageContext>(fDb.CreateLanguageContext(fBase.Get(), nullptr), false);
}

int16_t InterpretedTest::Run(const std::string& inText)
{
	std::string text = inText;
	for (char& c : text)
		if (c == '\n')
			c = '\r';
	VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
	// An expectation rather than an assertion, because ASSERT macros can only return from void
	// functions; -1 is returned instead, and fLocals still holds the earlier run's table.
	EXPECT_TRUE(tokens);
	if (!tokens)
		return -1;
	// A new table for each run, so a local set by one text is not seen by the next.
	fLocals = VRefPtr<VQzVariables>(new VQzVariables(true), false);
	// Clears the error an earlier run left in the process, which would otherwise still be there
	// when this one starts.
	SetLanguageErrorCode(fContext.Get(), 0);
	calcblock frame(fContext.Get(), nullptr, 0, nullptr);
	calcblock* previous = fContext->SwapCurrentFrame(&frame);
	int16_t code = fInterpreted->ExecuteMethodTokens(frame, tokens.Get(), nullptr, 0, fLocals.Get());
	// The frame lives on this function's stack, so the former one must be current again before
	// returning, or the context would keep a pointer to a dead frame.
	fContext->SwapCurrentFrame(previous);
	return code;
}

std::string InterpretedTest::Variable(VQzVariables* inTable, const std::string& inName)
{
	uBYTE name[256];
	MakeVariableName(VString(inName.c_str()), name);
	StLanguageValue value;
	// A missing table answers like a missing variable, so Local can be asked before the first run.
	if (!inTable || !inTable->CopyVariable(fContext ? fContext->GetCollator() : nullptr, name, value.Get()))
		return "<none>";
	return DisplayValue(value.Get());
}

std::string InterpretedTest::Local(const std::string& inName)
{
	return Variable(fLocals.Get(), inName);
}
