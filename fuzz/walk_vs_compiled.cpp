// Generated methods run through the token walk and through their compiled forms: the input
// bytes choose four methods (each may call those before it, at most twice, the first one itself
// down to a bound) of comparisons, arithmetic, modulo, division, texts and their commands, an
// array and an object made, changed, read and looped over, objects pushed into a collection
// and read by For each, collections read by index and counted by key, texts split by their
// characters, and the calls that run them, twice in a row, object notation on; a fifth method
// is given pointers to the others' locals and array elements and updates what they name. Each method pushes what its loops left to a log its
// caller gives.
// A sixth method of reals alone, which the others call, runs on the frames pure methods take.
// A seventh is given a pointer to an array (or another variable) and stores and reads its
// elements through it.
// Operands take dates and times, powers, whole quotients and the bit operators.
// For loops step by either sign; For each goes over collections, objects and arrays, from and
// to places, under While and Until.
// Properties are read, compared, updated and stored by name and the object goes through JSON
// text and back; collections are changed and read by their member functions.
// Arrays are sorted, counted by value and sized by a parameter, locals declared as texts of a
// fixed width, a parameter's characters read one by one.
// A process and an interprocess variable, set to 0 by the calls, are changed and read by each.
// Objects and collections are changed through another variable given them; comparisons are
// negated, numbers meet the ends of longs, a text's character is replaced.
// For each goes on over a collection or an object its body changes.
// Both ways must leave the same locals (kind and value, arrays element by element, objects,
// collections and the log as JSON) and the same error code, raised at the same method and line;
// a difference aborts with the listing.
#include "app/ProgramEntry.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "language/objects/VQzVariables.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kMethods = 4;
// One method more, called by the others with a pointer to one of their locals (or an element
// of their array) as its first argument, which it reads and writes through.
constexpr int kPointedMethod = kMethods;
// And a method of reals alone (parameters, real constants, conditions and calls of itself), which
// the others call with numbers and now and then with a long, a text or one argument.
constexpr int kPureMethod = kMethods + 1;
// And one given a pointer to an array (or, now and then, to another variable), whose elements it
// reads and stores through the pointer.
constexpr int kArrayMethod = kMethods + 2;
// And one given two pointers (to locals of its caller, or to a process variable) and a number,
// updating both through them as a sum and a count are.
constexpr int kPairMethod = kMethods + 3;
constexpr int kAllMethods = kMethods + 4;

std::string MethodName(int inIndex)
{
	return "g" + std::to_string(inIndex);
}

VQzTokens* Tokenize(std::string inText)
{
	std::replace(inText.begin(), inText.end(), '\n', '\r');
	return TokenizeText(VString(inText.c_str()), 0);
}

// The methods' code, replaced for each input; their names stay.
class GeneratedMethods : public VQzDatabase {
public:
	GeneratedMethods()
		: VQzDatabase(nullptr)
		, fCode(kAllMethods)
	{
		for (int m = 0; m < kAllMethods; ++m) {
			VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(this, sLONG(m + 1), VString(MethodName(m).c_str())), false);
			AddMethod(method.Get());
		}
	}
	void SetCode(int inIndex, VQzTokens* inCode) { fCode[size_t(inIndex)] = VRefPtr<VQzTokens>(inCode, false); }
	VQzTokens* RetainMethodCode(sLONG inMethodID, sWORD* outError) override
	{
		if (inMethodID < 1 || inMethodID > kAllMethods || !fCode[size_t(inMethodID - 1)]) {
			*outError = kErrorNoMethod;
			return nullptr;
		}
		*outError = 0;
		return RetainRefCountable(fCode[size_t(inMethodID - 1)].Get());
	}

private:
	std::vector<VRefPtr<VQzTokens>> fCode;
};

struct Program {
	VListCodeDatabase fNames;
	GeneratedMethods fDatabase;
	VRefPtr<VDBLanguageRoot> fRoot;
	VRefPtr<VDBBaseContext> fBase;
	VRefPtr<VDBLanguageContext> fContext;
	VDBLanguageContext_interpreted* fInterpreted = nullptr;
};

Program& GetProgram()
{
	static Program* program = [] {
		if (!StartRuntime()) {
			std::fprintf(stderr, "the runtime does not start\n");
			std::abort();
		}
		// A text repeated a huge number of times (a division by zero makes one) fails to
		// allocate at once, both ways, instead of filling gigabytes.
		VString::SimulateAllocationFailureFrom(1 << 20);
		auto* made = new Program;
		for (int m = 0; m < kAllMethods; ++m)
			made->fNames.AddMethod(VString(MethodName(m).c_str()));
		made->fNames.SetAcceptsDotSyntax(true);
		SetHostCodeDatabase(&made->fNames);
		made->fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(&made->fDatabase, nullptr)), false);
		made->fDatabase.SetLanguageRoot(made->fRoot.Get());
		VQzDatabase::SetHostDatabase(&made->fDatabase);
		made->fBase = VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
		made->fContext = VRefPtr<VDBLanguageContext>(made->fDatabase.CreateLanguageContext(made->fBase.Get(), nullptr), false);
		made->fInterpreted = made->fContext ? dynamic_cast<VDBLanguageContext_interpreted*>(made->fContext->GetInterpretedContext()) : nullptr;
		if (!made->fInterpreted) {
			std::fprintf(stderr, "no interpreted context\n");
			std::abort();
		}
		return made;
	}();
	return *program;
}

// Choices read from the input, 0 once it is used up.
class Chooser {
public:
	Chooser(const uint8_t* inBytes, size_t inSize)
		: fBytes(inBytes)
		, fSize(inSize)
	{}
	int Pick(int inCount) { return fAt < fSize ? int(fBytes[fAt++] % unsigned(inCount)) : 0; }
	template <size_t N>
	const char* From(const char* const (&inList)[N])
	{
		return inList[Pick(int(N))];
	}

private:
	const uint8_t* fBytes;
	size_t fSize;
	size_t fAt = 0;
};

const char* const kOperators[] = { "+", "-", "*", "/", "+", "-", "*", "%" };
const char* const kComparisons[] = { "<", ">", "=", "#", "<=", ">=" };
// The other number operators: power, whole quotient, and the bit operators on longs.
const char* const kBitOperators[] = { "^", "\\", "&", "|", "^|", ">>", "<<", "?+", "?-", "??" };
// Numbers at and past the ends of longs, and reals no long holds.
const char* const kWide[] = { "2147483647", "-2147483648", "4294967296", "1e10", "-0.5", "65535" };
// Dates and times, the empty date among them.
const char* const kMoments[] = { "!2024-02-29!", "!1999-12-31!", "!00-00-00!", "?01:02:03?", "?23:59:59?", "?00:00:00?", "!2024-01-31!" };
const char* const kConstants[] = { "0", "1", "2", "0.5", "3", "7", "1.5", "10" };
// The operators a keyed count or a property is updated by (a modulo rounds reals).
const char* const kUpdates[] = { "+", "+", "-", "*", "%", "/", "-(-1)*" };
const char* const kPlaces[] = { "0", "2", "-1", "0.7", "$1" };
// The kinds a JSON text is read as: its own, a long, a text, an object, a collection, none.
const char* const kJSONKinds[] = { "12", "9", "2", "38", "42", "99" };
const char* const kTexts[] = { "\"\"", "\"a\"", "\"bc\"", "\"12\"", "\"x y\"" };
// Texts the collator ranks alike or apart: case, accents, ß, the wildcard.
// Indexes of a collection of three elements read by a counter from 0: in range, past the
// end, negative, not whole.
const char* const kElementIndexes[] = { "$i%3", "$i%3", "$i%3", "$i%4", "$i%-3", "($i-1)*1", "$i*0.5", "2" };
const char* const kCollated[] = { "\"a\"", "\"A\"", "\"à\"", "\"BC\"", "\"bc\"", "\"b@\"", "\"@\"", "\"ß\"", "\"ss\"", "\"Straße\"", "\"x y\"", "\"\"" };
// Mostly elements that exist; now and then element 0, one past the end or a computed one, the
// parameter plus or minus whole constants among them.
const char* const kIndexes[] = { "1", "2", "array_size($a)", "1", "2", "0", "3", "($1%3)", "$1+1", "$1-1", "$1+2-1" };
// Whole offsets from an index: the next place, the one before, the same, two on.
const char* const kOffsets[] = { "+1", "-1", "+0", "+2", "+1-2" };
// Number arrays, a text array, and now and then an empty one, one of integers or booleans, or
// one sized by a parameter (alone, of any kind the caller gives) or a local.
const char* const kArrays[] = { "array_declare_real($a;3)", "array_declare_long($a;2)", "array_declare_text($a;2)", "array_declare_real($a;3)",
	"array_declare_long($a;3)", "array_declare_text($a;3)", "array_declare_real($a;0)", "array_declare_integer($a;2)", "array_declare_boolean($a;1)",
	"array_declare_long($a;$1%4)", "array_declare_text($a;text_length(value_to_text($2)))", "array_declare_long($a;$1)", "array_declare_text($a;$2)",
	"$sz:=$1%3\narray_declare_real($a;$sz)" };
const char* const kProperties[] = { "\"p\"", "\"q\"", "\"r\"" };
// The kinds of the locals a method declares.
const char* const kDeclaredKinds[] = { "text", "long", "real", "boolean", "text", "date", "time", "object", "collection", "integer" };
// A word's case changed in its variable: alone, twice, or shared by another variable first.
const char* const kCaseChanges[] = { "$w:=text_lowercase($w)\n", "$w:=text_uppercase($w)\n", "$w:=text_lowercase($w)\n$w:=text_uppercase($w)\n",
	"$ch:=$w\n$w:=text_uppercase($w)\n$x:=$x+text_length($ch)\n" };
// Positions in a text or ends of a loop: mostly in range, now and then 0 or far past the end.
const char* const kPositions[] = { "1", "2", "1", "3", "0", "9" };

class Generator {
public:
	explicit Generator(Chooser& ioChooser)
		: fChooser(ioChooser)
	{}

	// An operand: a parameter, a constant, a text, a text command, an element, size or search of
	// the method's array, a property of its object, a character of its text, or (with inCalls) a
	// call of a method made before.
	std::string Operand(int inMethod, bool inCalls, int inDepth = 0)
	{
		int choices[13] = { 0, 1, 2, 3, 4, 5, 9 };
		int count = 7;
		if (fHasArray)
			choices[count++] = 7;
		if (fHasObject)
			choices[count++] = 8;
		if (fHasText)
			choices[count++] = 10;
		if (inCalls && inMethod > 0 && fCallsLeft > 0)
			choices[count++] = 6;
		if (inCalls && fCallsLeft > 0)
			choices[count++] = 11;
		choices[count++] = 12;
		switch (choices[fChooser.Pick(count)]) {
			case 0: return "$" + std::to_string(1 + fChooser.Pick(2));
			case 1: return fChooser.From(kConstants);
			case 2: return "($" + std::to_string(1 + fChooser.Pick(2)) + fChooser.From(kOperators) + fChooser.From(kConstants) + ")";
			case 3: return fChooser.From(kTexts);
			case 4:
				if (inDepth > 1)
					return fChooser.From(kTexts);
				switch (fChooser.Pick(5)) {
					case 0: return "text_length(" + Operand(inMethod, false, inDepth + 1) + ")";
					case 1: return "value_to_text(" + Operand(inMethod, false, inDepth + 1) + ")";
					// The number kernels on any operand, places of either sign or a variable.
					case 2: return "math_round(" + Operand(inMethod, false, inDepth + 1) + ";" + fChooser.From(kPlaces) + ")";
					case 3: return "math_truncate(" + Operand(inMethod, false, inDepth + 1) + ";" + fChooser.From(kPlaces) + ")";
					default: return "math_absolute(" + Operand(inMethod, false, inDepth + 1) + ")";
				}
			case 5:
				if (inDepth > 1)
					return fChooser.From(kConstants);
				// Now and then negated.
				if (fChooser.Pick(5) == 0)
					return "boolean_not(" + Operand(inMethod, false, inDepth + 1) + fChooser.From(kComparisons) + Operand(inMethod, false, inDepth + 1) + ")";
				return "(" + Operand(inMethod, false, inDepth + 1) + fChooser.From(kComparisons) + Operand(inMethod, false, inDepth + 1) + ")";
			case 7:
				switch (fChooser.Pick(3)) {
					case 0: return "$a{" + std::string(fChooser.From(kIndexes)) + "}";
					case 1: return "array_size($a)";
					default: return inDepth > 1 ? std::string("array_size($a)") : "array_find($a;" + Operand(inMethod, false, inDepth + 1) + ")";
				}
			case 9: {
				if (inDepth > 1)
					return fChooser.From(kTexts);
				const int source = fChooser.Pick(3);
				const std::string text = source == 0 ? std::string(fChooser.From(kTexts)) : source == 1 ? std::string(fChooser.From(kCollated)) : "value_to_text(" + Operand(inMethod, false, inDepth + 1) + ")";
				switch (fChooser.Pick(9)) {
					case 0: return "text_substring(" + text + ";" + fChooser.From(kPositions) + ";" + fChooser.From(kPositions) + ")";
					case 1: return "text_uppercase(" + text + ")";
					case 2: return "text_find(" + std::string(fChooser.From(kCollated)) + ";" + text + ")";
					case 3: return "text_replace(" + text + ";" + fChooser.From(kCollated) + ";\"b\")";
					case 4: return "text_insert(\"#\";" + text + ";" + fChooser.From(kPositions) + ")";
					case 5: return "text_character_code(" + text + ")";
					case 6: return "text_length(text_substring(" + text + ";" + fChooser.From(kPositions) + "))";
					// A text's first character's case changed and the rest joined to it, as a
					// name is written, the kernels nested; or one kernel's text another's.
					case 7: return "text_uppercase(text_substring(" + text + ";1;1))+text_substring(" + text + ";" + fChooser.From(kPositions) + ")";
					default: return "text_lowercase(text_replace(text_uppercase(" + text + ");" + fChooser.From(kCollated) + ";\"é\"))";
				}
			}
			case 10:
				// A character of the method's text, or of its second parameter (a number there is
				// an error): positions past its end and 0 are errors.
				return std::string(fChooser.Pick(2) == 0 ? "$t" : "$2") + "[[" + fChooser.From(kPositions) + "]]";
			case 8:
				if (fChooser.Pick(3) == 0)
					return "object_is_defined($o;" + std::string(fChooser.From(kProperties)) + ")";
				return "object_property_get($o;" + std::string(fChooser.From(kProperties)) + ")";
			case 12:
				// A parameter by a bit operator, a power or a whole quotient; or a date or a time
				// with another, a parameter or a constant (or a number with one), by any operator.
				switch (fChooser.Pick(inDepth > 1 ? 2 : 4)) {
					case 0: return "($" + std::to_string(1 + fChooser.Pick(2)) + fChooser.From(kBitOperators) + (fChooser.Pick(3) ? fChooser.From(kConstants) : fChooser.From(kWide)) + ")";
					case 1: return "(" + std::string(fChooser.From(kMoments)) + (fChooser.Pick(2) ? fChooser.From(kOperators) : fChooser.From(kComparisons)) + fChooser.From(kMoments) + ")";
					case 2: return "(" + std::string(fChooser.From(kMoments)) + (fChooser.Pick(2) ? fChooser.From(kOperators) : fChooser.From(kComparisons)) + Operand(inMethod, false, inDepth + 1) + ")";
					default: return "(" + Operand(inMethod, false, inDepth + 1) + fChooser.From(kOperators) + fChooser.From(kMoments) + ")";
				}
			case 11:
				--fCallsLeft;
				return PureCall(inMethod, inDepth);
			default: {
				// The first method recurses on its first argument: a constant, so that it ends.
				--fCallsLeft;
				const int callee = fChooser.Pick(inMethod);
				const std::string first = callee == 0 ? std::string(fChooser.From(kConstants)) : Operand(inMethod, false, inDepth + 1);
				const std::string second = Operand(inMethod, false, inDepth + 1);
				// Now and then two arguments: calls of other counts in turn, the callee's $3 not given.
				return MethodName(callee) + "(" + first + ";" + second + (fChooser.Pick(4) == 0 ? ")" : ";$3)");
			}
		}
	}
	// A call of the method of reals, its recursion kept short by its first argument: mostly a
	// real below 11, now and then a long or a text (its frames refuse those, and the method for
	// good: the usual call makes it from then on).
	std::string PureCall(int inMethod, int inDepth)
	{
		std::string first;
		switch (fChooser.Pick(8)) {
			case 0: first = "(math_absolute(" + Operand(inMethod, false, inDepth + 1) + ")%9)+0.5"; break;
			case 1: first = "math_absolute(" + Operand(inMethod, false, inDepth + 1) + ")%9"; break;
			case 2: first = fChooser.From(kTexts); break;
			default: first = fChooser.From(kConstants); break;
		}
		std::string second;
		switch (fChooser.Pick(6)) {
			case 0: break;
			case 1: second = ";" + Operand(inMethod, false, inDepth + 1); break;
			default: second = std::string(";") + fChooser.From(kConstants); break;
		}
		return MethodName(kPureMethod) + "(" + first + second + ")";
	}
	std::string Expression(int inMethod)
	{
		std::string text = Operand(inMethod, true);
		for (int n = fChooser.Pick(3); n > 0; --n)
			text += std::string(fChooser.From(kOperators)) + Operand(inMethod, true);
		return text;
	}
	// Lines that may make the method's array and object from its parameters, change them and
	// loop over the array; the operands after them may read both.
	std::string Collections(int inMethod)
	{
		fHasArray = false;
		fHasObject = false;
		fHasText = false;
		fLocals.clear();
		std::string lines;
		if (fChooser.Pick(3) == 0) {
			lines += "$t:=value_to_text(" + Operand(inMethod, false) + ")+" + fChooser.From(kTexts) + "\n";
			fHasText = true;
			// A character of it replaced now and then (past its end: an error).
			if (fChooser.Pick(3) == 0)
				lines += "$t[[" + std::string(fChooser.From(kPositions)) + "]]:=" + fChooser.From(kCollated) + "\n";
		}
		bool texts = false;
		if (fChooser.Pick(3) != 0) {
			const std::string declaration = fChooser.From(kArrays);
			texts = declaration.find("text") != std::string::npos;
			lines += declaration + "\n";
			fHasArray = true;
			// Elements of the array's kind, and now and then of another.
			for (int n = fChooser.Pick(4); n > 0; --n) {
				std::string value = Operand(inMethod, false);
				if (fChooser.Pick(6) != 0)
					value = texts ? "value_to_text(" + value + ")" : "text_length(value_to_text(" + value + "))";
				lines += "$a{" + std::string(fChooser.From(kIndexes)) + "}:=" + value + "\n";
			}
			// Now and then declared again: the same kind resized (its elements kept), or another.
			if (fChooser.Pick(4) == 0) {
				const std::string again = fChooser.From(kArrays);
				lines += again + "\n";
				texts = again.find("text") != std::string::npos;
			}
			switch (fChooser.Pick(7)) {
				case 0: lines += "array_elements_insert($a;" + std::string(fChooser.From(kIndexes)) + ";" + fChooser.From(kIndexes) + ")\n"; break;
				case 1: lines += "array_elements_delete($a;" + std::string(fChooser.From(kIndexes)) + ";1)\n"; break;
				case 2:
					// Grown by one at its end, then that element stored, as a list is built: once,
					// or in a loop from a lone local (a text but at first now and then), the pair
					// then one append.
					if (fChooser.Pick(2) == 0) {
						lines += std::string("array_elements_insert($a;array_size($a)+1)\n$a{array_size($a)") + (fChooser.Pick(4) == 0 ? "-1" : "") + "}:=" + Operand(inMethod, false) + "\n";
					} else {
						Sets("e");
						const std::string first = Operand(inMethod, false);
						lines += "$e:=" + (fChooser.Pick(4) == 0 ? first : "value_to_text(" + first + ")") + "\nFor ($i;1;" + fChooser.From(kPositions) +
							")\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$e\n$e:=" + fChooser.From(kTexts) + "+value_to_text($i)\nEnd for\n";
					}
					break;
				case 3:
					// An element stored from another alone, as a sort shifts them; or copied to a
					// place at an offset from its own index, the parameter (whole or not, in range
					// or not).
					if (fChooser.Pick(3) == 0)
						lines += "$a{$1" + std::string(fChooser.From(kOffsets)) + "}:=$a{$1}\n";
					else
						lines += "$a{" + std::string(fChooser.From(kIndexes)) + "}:=$a{" + fChooser.From(kIndexes) + "}\n";
					break;
				// Sorted either way, or its elements equal to an operand counted.
				case 4: lines += std::string("array_sort($a;") + (fChooser.Pick(2) ? ">" : "<") + ")\n"; break;
				case 5: lines += "$x:=array_match_count($a;" + Operand(inMethod, false) + ")\n"; break;
				default: break;
			}
		}
		if (fChooser.Pick(2) != 0) {
			lines += "$o:=object_create(\"p\";" + Operand(inMethod, false) + ";\"q\";" + Operand(inMethod, false) + ")\n";
			fHasObject = true;
			if (fChooser.Pick(3) == 0)
				lines += "object_properties_set($o;" + std::string(fChooser.From(kProperties)) + ";" + Operand(inMethod, false) + ")\n";
			if (fChooser.Pick(3) == 0) {
				// The object's JSON text and the value read back (laid out now and then), and a
				// value's text read as a kind (a text that is no JSON, a kind that names none).
				Sets("j");
				Sets("r");
				lines += std::string("$j:=json_text_from_value($o") + (fChooser.Pick(3) == 0 ? ";*" : "") + ")\n$r:=json_text_to_value($j)\n$j:=$j+json_text_from_value(" +
					Operand(inMethod, false) + ")\n";
				if (fChooser.Pick(2) == 0)
					lines += "$r:=json_text_to_value(" + Operand(inMethod, false) + ";" + fChooser.From(kJSONKinds) + ")\n";
			}
			// A property stored by its name: one the object has, or a new one.
			if (fChooser.Pick(3) == 0)
				lines += std::string("$o.") + (fChooser.Pick(2) == 0 ? "q" : "r") + ":=" + Operand(inMethod, false) + "\n";
		}
		if (fHasObject && fChooser.Pick(2) == 0)
			lines += Properties(inMethod);
		if (fHasArray && fChooser.Pick(3) == 0) {
			Sets("s");
			// A text array's elements each stored again at the loop's index, grown by the sum so far.
			lines += std::string("$s:=") + (texts ? "\"\"" : "0") + "\nFor ($i;1;array_size($a))\n$s:=$s+$a{$i}\n" + (texts ? "$a{$i}:=$s\n$a{$i-0.5}:=text_substring($s;2)\n" : "") + "End for\n";
		}
		if (fHasObject && fChooser.Pick(3) == 0) {
			Sets("w");
			lines += "$w:=\"\"\nFor each ($v;$o)\n$w:=$w+value_to_text($v)\nEnd for each\n";
		}
		if (fChooser.Pick(3) == 0) {
			// Objects made and pushed into a collection, then read by For each: a property
			// compared and counted, another gathered into a text. In some methods a value of
			// another kind is pushed among them, and the body reads only the objects.
			Sets("c");
			Sets("v");
			Sets("x");
			Sets("w");
			const bool mixed = fChooser.Pick(3) == 0;
			std::string test = std::string("If ($v.n") + fChooser.From(kComparisons) + fChooser.From(kConstants) + ")\n$x:=$x+1\nEnd if\n$w:=$w+$v.t\n";
			// In some methods the array gathers a property: grown at its end and stored there,
			// or stored at an index (maybe out of it), or an element taken away.
			if (fHasArray)
				switch (fChooser.Pick(4)) {
					case 0: test += "array_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$v.t\n"; break;
					case 1: test += "$a{" + std::string(fChooser.From(kIndexes)) + "}:=$v.n\n"; break;
					case 2: test += "array_elements_delete($a;" + std::string(fChooser.From(kIndexes)) + ";1)\n"; break;
					default: break;
				}
			lines += std::string("$c:=collection_create\nFor ($i;1;") + fChooser.From(kPositions) + ")\n$c.push(object_create(\"n\";$i" + fChooser.From(kOperators) + fChooser.From(kConstants) +
				";\"t\";" + fChooser.From(kTexts) + "+value_to_text($i)))\n" + (mixed ? "$c.push(" + Operand(inMethod, false) + ")\n" : "") + "End for\n$x:=0\n$w:=\"\"\nFor each ($v;$c)\n" +
				(mixed ? "If (value_type_code($v)=38)\n" + test + "End if\n" : test) + "End for each\n";
			// Then now and then changed and read by its member functions, or an element stored.
			for (int n = fChooser.Pick(3); n > 0; --n) {
				Sets("y");
				switch (fChooser.Pick(8)) {
					case 0: lines += "$c.unshift(" + Operand(inMethod, false) + ")\n"; break;
					case 1: lines += "$c.reverse()\n$c.remove(" + std::string(fChooser.From(kPlaces)) + ")\n"; break;
					case 2: lines += "$c.insert(" + std::string(fChooser.From(kPlaces)) + ";" + Operand(inMethod, false) + ")\n"; break;
					case 3: lines += "$c[" + std::string(fChooser.From(kElementIndexes)) + "]:=" + Operand(inMethod, false) + "\n"; break;
					case 4: lines += "$y:=$c.length+$c.indexOf(" + Operand(inMethod, false) + ")\n"; break;
					case 5: lines += "$y:=$c.sum(\"n\")+$c.count(\"t\")\n"; break;
					// Another variable given the collection: a push through it is the collection's.
					case 6: lines += "$d:=$c\n$d.push(" + Operand(inMethod, false) + ")\n$y:=$c.length\n"; break;
					default: lines += "$d:=$c.orderBy(\"n desc\")\n$y:=$d[0].n+$d.length\n"; break;
				}
			}
			// In some methods the collection's members read in values: aggregates of a
			// property, a search, a count, an ordering's first element.
			if (fChooser.Pick(2) == 0) {
				switch (fChooser.Pick(3)) {
					case 0: lines += "$x:=$x+$c.sum(\"n\")+$c.count(\"t\")+$c.indexOf(" + Operand(inMethod, false) + ")\n"; break;
					case 1: lines += "$x:=$c.max(\"n\")-$c.min(\"n\")+$c.length\n"; break;
					default: lines += "$w:=$w+$c.orderBy(\"n desc\")[0].t+$c.copy().join(\",\")\n"; break;
				}
			}
		}
		return lines + Loops(inMethod);
	}
	// The object's properties by name: added to a local and compared (alone, by an operand, in
	// sums), updated in place, a path through an object and a collection made on the way,
	// elements stored past the end, the object through JSON text and back.
	std::string Properties(int inMethod)
	{
		Sets("y");
		std::string lines = "$y:=" + Operand(inMethod, false) + "\n";
		const char* const names[] = { "p", "q", "r" };
		const char* const tested[] = { "$1", "$y", "0", "1.5", "\"a\"", "2147483647" };
		for (int n = 1 + fChooser.Pick(3); n > 0; --n) {
			const std::string name = fChooser.From(names);
			switch (fChooser.Pick(9)) {
				case 0: lines += "$y:=$y" + std::string(fChooser.From(kUpdates)) + "$o." + name + "\n"; break;
				case 1: lines += "If ($o." + name + fChooser.From(kComparisons) + fChooser.From(tested) + ")\n$y:=$y+1\nEnd if\n"; break;
				case 2: lines += "If ($o.p+$o." + name + fChooser.From(kComparisons) + fChooser.From(kConstants) + ")\n$y:=$y*2\nEnd if\n"; break;
				case 3: lines += "$o." + name + ":=$o." + name + fChooser.From(kUpdates) + fChooser.From(kConstants) + "\n"; break;
				case 4: lines += "$o.s:=object_create(\"t\";$y)\n$o.s.t:=$o.s.t+" + Operand(inMethod, false) + "\n$y:=$o.s.t\n"; break;
				case 5:
					lines += "$o.l:=collection_create(1;\"b\")\n$o.l[" + std::string(fChooser.From(kPlaces)) + "]:=" + Operand(inMethod, false) + "\n$y:=$o.l.length+$o.l[0]\n";
					break;
				case 6:
					// The text cut short now and then: an error both ways.
					lines += "$j:=json_text_from_value($o)\n$o:=json_text_to_value(" + std::string(fChooser.Pick(4) == 0 ? "text_substring($j;2)" : "$j") + ")\n$y:=$y+text_length($j)\n";
					break;
				// Another variable given the object: a store through it is the object's.
				case 7: lines += "$q2:=$o\n$q2." + name + ":=$y\n$y:=$y+$o." + name + "\n"; break;
				default: lines += "$y:=$o." + name + fChooser.From(kOperators) + "$o.q\n"; break;
			}
		}
		return lines;
	}
	// Loops bounded by a counter of their own, and pointers to a local: a While entered again
	// on each turn of a For, a Repeat, a Case of, reads and stores through a pointer, a Case of
	// over texts, an If over comparisons joined by & and |, a local changed by a formula.
	std::string Loops(int inMethod)
	{
		std::string lines;
		switch (fChooser.Pick(17)) {
			case 0:
				lines += "$k:=0\n$x:=0\nWhile ($k<3) & ($x<" + std::string(fChooser.From(kConstants)) + ")\n$k:=$k+1\n$x:=$x+" + Operand(inMethod, false) + "\nEnd while\n";
				break;
			case 1:
				if (fHasArray && fChooser.Pick(2) == 0) {
					// An element at the counter's index against a local, shifted up as a sort shifts it;
					// the index a real, or a long on the loop's first test.
					const std::string start = fChooser.Pick(3) == 0 ? "text_length(value_to_text($i*100))" : "$i+1";
					lines += "$x:=0\nFor ($i;1;" + std::string(fChooser.From(kPositions)) + ")\n$k:=" + start + "\nWhile ($k>0) & ($a{$k}" + fChooser.From(kComparisons) + "$x)\n$a{$k+1}:=$a{$k}\n$k:=$k-1\n$x:=$x+$k\nEnd while\nEnd for\n";
					break;
				}
				lines += "$x:=0\nFor ($i;1;" + std::string(fChooser.From(kPositions)) + ")\n$k:=$i+1\nWhile ($k>0) & (" + Operand(inMethod, false) + fChooser.From(kComparisons) + Operand(inMethod, false) + ")\n$k:=$k-1\n$x:=$x+$k\nEnd while\nEnd for\n";
				break;
			case 2:
				lines += "$k:=0\n$x:=" + Operand(inMethod, false) + "\nRepeat\n$k:=$k+1\n$x:=$x+" + Operand(inMethod, false) + "\nUntil ($k>=" + fChooser.From(kPositions) + ")\n";
				break;
			case 3:
				lines += "Case of\n: ($1" + std::string(fChooser.From(kComparisons)) + fChooser.From(kConstants) + ")\n$x:=" + Operand(inMethod, false) + "\n: (" + Operand(inMethod, false) + "=" + Operand(inMethod, false) + ")\n$x:=" + Operand(inMethod, false) + "\nElse\n$x:=" + Operand(inMethod, false) + "\nEnd case\n";
				break;
			case 4:
				lines += "$n:=" + Operand(inMethod, false) + "\n$p:=->$n\n$p->:=$p->+" + Operand(inMethod, false) + "\n$x:=$n\n";
				// The pointer method given a pointer to the local (twice in a row, as a loop
				// gives it), to an element of the array, or to the local pointer itself; the array
				// method a pointer to the array (or to the local), or the array's elements read and
				// stored through a local pointer here.
				switch (fChooser.Pick(6)) {
					case 0: lines += MethodName(kPointedMethod) + "(->$n;" + Operand(inMethod, false) + ")\n" + MethodName(kPointedMethod) + "(->$n;$n)\n$x:=$x+$n\n"; break;
					case 1:
						if (fHasArray)
							lines += MethodName(kPointedMethod) + "(->$a{" + std::string(fChooser.From(kIndexes)) + "};" + Operand(inMethod, false) + ")\n";
						break;
					case 2: lines += "$k:=" + MethodName(kPointedMethod) + "($p;" + Operand(inMethod, false) + ")\n$x:=$x+$n\n"; break;
					case 3:
						lines += "$k:=" + MethodName(kArrayMethod) + "(" + (fHasArray && fChooser.Pick(4) != 0 ? "->$a" : "$p") + ";" + Operand(inMethod, false) + ")\n";
						if (fHasArray)
							lines += "$x:=$x+array_size($a)\n";
						break;
					case 4:
						if (fHasArray)
							lines += "$pa:=->$a\n$pa->{" + std::string(fChooser.From(kIndexes)) + "}:=" + Operand(inMethod, false) + "\n$pa->{" + fChooser.From(kIndexes) + "}:=$pa->{" +
								fChooser.From(kIndexes) + "}\n$x:=$pa->{" + fChooser.From(kIndexes) + "}\n$k:=" + MethodName(kArrayMethod) + "($pa;" + Operand(inMethod, false) + ")\n";
						break;
					case 5:
						// Two pointers, to locals or to a process variable, in turn as a loop gives them.
						lines += "$k:=0\n" + MethodName(kPairMethod) + "(->$n;->$k;$n)\n" + MethodName(kPairMethod) + "(-><>gn;->$n;$n+9)\n" + MethodName(kPairMethod) + "(->$k;->$n;$k)\n$x:=$x+$n+$k\n";
						break;
					default: break;
				}
				break;
			case 5: {
				// A text against text constants, as a Case of over codes tests it, then against
				// another text.
				std::string text;
				switch (fChooser.Pick(3)) {
					case 0: text = fChooser.From(kCollated); break;
					case 1: text = "text_uppercase(" + std::string(fChooser.From(kCollated)) + ")"; break;
					default: text = "value_to_text(" + Operand(inMethod, false) + ")+" + fChooser.From(kCollated); break;
				}
				lines += "$k:=" + text + "\nCase of\n: ($k=" + fChooser.From(kCollated) + ")\n$x:=1\n: ($k#" + fChooser.From(kCollated) + ")\n$x:=2\n: ($k=" +
					fChooser.From(kCollated) + ")\n$x:=3\nElse\n$x:=4\nEnd case\nIf ($k" + fChooser.From(kComparisons) + fChooser.From(kCollated) + ")\n$x:=$x+10\nEnd if\n";
				break;
			}
			case 6: {
				// Comparisons joined by & and |, both sides always evaluated, left to right.
				std::string condition = "(" + Operand(inMethod, false) + fChooser.From(kComparisons) + Operand(inMethod, false) + ")";
				for (int n = 1 + fChooser.Pick(2); n > 0; --n)
					condition += std::string(fChooser.Pick(2) == 0 ? " & " : " | ") + "(" + Operand(inMethod, false) + fChooser.From(kComparisons) + fChooser.From(kConstants) + ")";
				lines += "$x:=0\nIf " + condition + "\n$x:=1\nEnd if\n";
				break;
			}
			case 7: {
				// A Case of over remainders with a branch left empty, an empty Else and a
				// comment, and an If whose true part is empty: lines that do nothing.
				Sets("x");
				lines += "$x:=0\nFor ($i;1;" + std::string(fChooser.From(kPositions)) + ")\nCase of\n: ($i%3=0)\n$x:=$x+1\n: ($i%2=" + fChooser.From(kConstants) +
					")\n// nothing\n: (" + Operand(inMethod, false) + fChooser.From(kComparisons) + fChooser.From(kConstants) + ")\n$x:=$x+" + Operand(inMethod, false) +
					"\nElse\nEnd case\nIf ($x>" + fChooser.From(kConstants) + ")\nElse\n$x:=$x-1\nEnd if\nEnd for\n";
				break;
			}
			case 8: {
				// A collection's elements counted by key in an object, as words are counted (in
				// some methods also by a property, read again through a step on the way).
				Sets("m");
				Sets("k");
				std::string byProperty;
				if (fChooser.Pick(2) == 0) {
					Sets("q");
					Sets("y");
					byProperty = std::string("\n$m[$k]:=$m[$k]") + fChooser.From(kUpdates) + "$m.n\n$q:=object_create(\"in\";$m)\n$y:=$q.in.n+$q.in[$k]";
				}
				lines += "$c:=collection_create(" + std::string(fChooser.From(kCollated)) + ";" + fChooser.From(kCollated) + ";" + Operand(inMethod, false) +
					")\n$m:=object_create()\nFor ($i;0;" + fChooser.From(kPositions) + ")\n$k:=$c[" + fChooser.From(kElementIndexes) +
					"]\nIf (value_is_undefined($m[$k]))\n$m[$k]:=0\nEnd if\n$m[$k]:=$m[$k]" + fChooser.From(kUpdates) + fChooser.From(kConstants) + "\n$m.n:=$i" +
					fChooser.From(kUpdates) + fChooser.From(kConstants) + byProperty + "\nEnd for\n";
				break;
			}
			case 9: {
				// A text split at its spaces by its characters, each word lowered (and kept by
				// another variable while the word starts again, in some methods).
				Sets("x");
				Sets("w");
				const bool kept = fChooser.Pick(2) == 0;
				if (kept)
					Sets("v");
				// In some methods each character also searched for in a constant and its code added,
				// once as an operand and once assigned alone.
				const bool searched = fChooser.Pick(3) == 0;
				if (searched)
					Sets("c");
				lines += "$x:=0\n$w:=\"\"\n$u:=" + std::string(fChooser.From(kCollated)) + "+\" \"+value_to_text(" + Operand(inMethod, false) + ")+\" \"+" +
					fChooser.From(kCollated) + "\nFor ($i;1;text_length($u))\n$ch:=$u[[$i]]\n" + (searched ? "If (text_find($u[[$i]];" + std::string(fChooser.From(kCollated)) + ")>0)\n$x:=$x+text_character_code($u[[$i]])\n$c:=text_character_code($u[[$i]])\n$x:=$x-$c%7\nEnd if\n" : "") +
					"If ($ch=\" \")\nIf (text_length($w)>0)\n" + fChooser.From(kCaseChanges) +
					(kept ? "$v:=$w\n$w:=\"\"\n$x:=$x+text_length($v)+text_length($w)\n" : "$x:=$x+text_length($w)\n$w:=\"\"\n") + "End if\nElse\n$w:=$w+$ch\nEnd if\nEnd for\n";
				break;
			}
			case 10:
				// A call alone on a line, its result let go; its last argument now and then a call
				// or a text made past the call's window.
				if (inMethod > 0 && fCallsLeft > 0) {
					--fCallsLeft;
					const int callee = fChooser.Pick(inMethod);
					const std::string first = callee == 0 ? std::string(fChooser.From(kConstants)) : Operand(inMethod, false);
					lines += MethodName(callee) + "(" + first + ";" + Operand(inMethod, true) + ";$3)\n";
				}
				break;
			case 11:
				// A local its lines made, read and changed by name in the method's own context (a
				// formula), then read again by the lines.
				if (fChooser.Pick(2) == 0) {
					lines += "$x:=" + Operand(inMethod, false) + "\nformula_execute(\"$x:=$x+$x\")\n$k:=value_to_text(value_is_undefined($x))+value_to_text($x)\n";
					break;
				}
				// Or locals declared, as business methods declare theirs: read empty, stored with
				// a value of any kind (converted or refused), now and then declared again with
				// another kind.
				// A text of a fixed width among them, the width 0 now and then.
				if (fChooser.Pick(5) == 0)
					lines += "variable_declare_fixed_string(" + std::string(fChooser.Pick(3) ? "3" : "0") + ";$k)\n$n:=value_to_text($k)\n$k:=" + Operand(inMethod, false) + "\n";
				else
					lines += "variable_declare_" + std::string(fChooser.From(kDeclaredKinds)) + "($k" + (fChooser.Pick(2) == 0 ? ";$x" : "") + ")\n$n:=value_to_text($k)\n$k:=" + Operand(inMethod, false) + "\n";
				if (fChooser.Pick(3) == 0)
					lines += "variable_declare_" + std::string(fChooser.From(kDeclaredKinds)) + "($k)\n";
				// Now and then updated by a constant or a parameter (a real rounded into a long).
				if (fChooser.Pick(2) == 0)
					lines += "$k:=$k" + std::string(fChooser.From(kUpdates)) + (fChooser.Pick(3) == 0 ? "$1" : fChooser.From(kConstants)) + "\n";
				lines += "$x:=$n+value_to_text($k)+value_to_text(value_type_code($k))\n";
				// Now and then cleared, then read.
				if (fChooser.Pick(3) == 0)
					lines += "variable_clear($k)\n$x:=$x+value_to_text($k)\n";
				// The local's kind asked alone, in a condition.
				if (fChooser.Pick(2) == 0)
					lines += "If (value_type_code($k)=" + std::string(fChooser.Pick(2) == 0 ? "2" : "9") + ")\n$x:=\"t\"+$x\nEnd if\n";
				// The local alone compared with a constant (a declared long's road is its comparisons').
				if (fChooser.Pick(2) == 0)
					lines += "If ($k" + std::string(fChooser.From(kComparisons)) + fChooser.From(kConstants) + ")\n$x:=\"c\"+$x\nEnd if\n";
				break;
			case 12: {
				// A For with a step of either sign (a call among them), the counter now and then
				// moved on by the body as well; the counter read after the loop.
				const char* const starts[] = { "9", "3", "1", "0", "$1" };
				const char* const steps[] = { "1", "2", "-1", "-2", "3", "text_length(\"ab\")" };
				const std::string step = fChooser.From(steps);
				lines += "$x:=0\nFor ($i;" + std::string(fChooser.From(starts)) + ";" + fChooser.From(kPositions) + ";" + step + ")\n$x:=$x+$i\n" +
					(fChooser.Pick(3) == 0 ? "If ($i=" + std::string(fChooser.From(kPositions)) + ")\n$i:=$i+" + step + "\nEnd if\n" : "") + "End for\n$x:=$x*10+$i\n";
				break;
			}
			case 16:
				// A process and an interprocess variable (the calls set them to 0 first), changed
				// by each method, read and read again.
				lines += "<>gn:=<>gn+" + Operand(inMethod, false) + "\nvgn:=vgn" + fChooser.From(kOperators) + fChooser.From(kConstants) + "\n$x:=<>gn+vgn\nIf (vgn>" +
					fChooser.From(kConstants) + ")\n<>gn:=<>gn-1\nEnd if\n";
				break;
			case 15:
				// The method of reals called twice on a line of its own, its results summed.
				lines += "$x:=" + PureCall(inMethod, 0) + "+" + PureCall(inMethod, 0) + "\n";
				break;
			case 14:
				// A parameter's characters read one by one (no text: an error), kept and joined.
				Sets("w");
				lines += "$w:=\"\"\nFor ($i;1;text_length(value_to_text($2)))\n$ch:=$2[[$i]]\nIf ($ch#\".\")\n$w:=$ch+$w\nEnd if\nEnd for\n";
				break;
			case 13: {
				// For each over a collection made here, the method's object or array (no collection:
				// an error), from a place and to one now and then, under a While or an Until; the
				// variable now and then changed by the body.
				Sets("x");
				Sets("w");
				std::string iterated = "collection_create(" + Operand(inMethod, false) + ";" + fChooser.From(kCollated) + ";" + Operand(inMethod, false) + ")";
				// Or a collection in a variable, or the method's object, which the body changes
				// as it goes: an element taken out, stored, pushed (a few times), the variable
				// given another; a property added, removed.
				std::string change;
				switch (fChooser.Pick(fHasObject ? 4 : 3)) {
					case 0: {
						const char* const changes[] = { "$cc.remove(0)", "$cc[1]:=$x", "If ($x<3)\n$cc.push($x)\nEnd if", "$cc:=collection_create(9)", "$cc.unshift($e)\n$cc.remove(0)" };
						lines += "$cc:=" + iterated + "\n";
						iterated = "$cc";
						change = std::string(fChooser.From(changes)) + "\n";
						break;
					}
					case 1:
						if (fHasArray && fChooser.Pick(2) == 0)
							iterated = "$a";
						break;
					case 3: {
						const char* const changes[] = { "$o.z:=$x", "object_property_remove($o;\"q\")", "$o:=object_create(\"n\";1)", "object_properties_set($o;$e;$x)" };
						iterated = "$o";
						if (fChooser.Pick(2) == 0)
							change = std::string(fChooser.From(changes)) + "\n";
						break;
					}
					default: break;
				}
				const char* const places[] = { "0", "1", "2", "-1", "9" };
				for (int n = fChooser.Pick(3); n > 0; --n)
					iterated += std::string(";") + fChooser.From(places);
				const char* const clauses[] = { "", "", " While ($x<2)", " Until ($x>=1)", " While ($w#\"\")", " Until (value_to_text($e)=\"a\")" };
				lines += "$x:=0\n$w:=\"\"\nFor each ($e;" + iterated + ")" + fChooser.From(clauses) + "\n$x:=$x+1\n$w:=$w+value_to_text($e)\n" + change +
					(fChooser.Pick(3) == 0 ? "$e:=" + Operand(inMethod, false) + "\n" : "") + "End for each\n";
				break;
			}
			default:
				break;
		}
		for (const char* name : { "x", "k", "n" })
			if (lines.find(std::string("$") + name + ":=") != std::string::npos)
				Sets(name);
		return lines;
	}
	// The locals the method's loops left, pushed to the log its caller gave ($3): the run
	// compares them too.
	std::string Logged()
	{
		if (fLocals.empty())
			return "";
		std::string line = "$3.push(collection_create(";
		for (size_t i = 0; i < fLocals.size(); ++i)
			line += (i ? ";$" : "$") + fLocals[i];
		return line + "))\n";
	}
	void Sets(const char* inName)
	{
		if (std::find(fLocals.begin(), fLocals.end(), inName) == fLocals.end())
			fLocals.push_back(inName);
	}
	// The pointer method: its first parameter's variable read and written through the pointer,
	// by the steps a caller's counter or sum takes (a number combined with a number, now and
	// then under a condition on the second parameter), a store of another kind, a read.
	std::string PointedMethod()
	{
		const char* const steps[] = { "$1->:=$1->+$2", "$1->:=$1->-1", "$1->:=$1->*$2", "$1->:=$1->+0.5", "$1->:=$1->*$1->-$2", "$1->:=$2", "$1->:=$1->+\"x\"",
			"If ($2>1)\n$1->:=$1->+1\nEnd if" };
		std::string text;
		for (int n = 1 + fChooser.Pick(3); n > 0; --n)
			text += std::string(steps[fChooser.Pick(int(std::size(steps)))]) + "\n";
		return text + "$0:=$1->";
	}
	// The pair method: the variables its first two parameters point to updated through them by
	// its third, one under a condition on it (a sum and a count), read through the other, given
	// another kind.
	std::string PairMethod()
	{
		const char* const steps[] = { "$1->:=$1->+$3", "If ($3>8)\n$2->:=$2->+1\nEnd if", "$2->:=$2->*$1->-$3", "$1->:=$2->+$1->", "If ($3>1)\n$1->:=$1->+1\nElse\n$2->:=$2->-1\nEnd if",
			"$2->:=$3+0.5", "If ($3>100)\n$1->:=value_to_text($3)\nEnd if" };
		std::string text;
		for (int n = 1 + fChooser.Pick(3); n > 0; --n)
			text += std::string(fChooser.From(steps)) + "\n";
		return text + "$0:=$1->";
	}
	// The array method: elements of the array its first parameter points to stored (from the
	// second parameter, from another element, at the count, at 0, past the end) and read.
	std::string ArrayMethod()
	{
		const char* const steps[] = { "$1->{$2}:=$1->{$2}+1", "$1->{1}:=$2", "$1->{array_size($1->)}:=$1->{1}", "$1->{0}:=$2", "$1->{$2+1}:=value_to_text($2)",
			"array_elements_insert($1->;1)\n$1->{1}:=$2", "$1->{2}:=$1->{1}+$1->{2}" };
		const char* const results[] = { "$1->{1}", "array_size($1->)", "$1->{$2}", "$1->{array_size($1->)}+$2" };
		std::string text;
		for (int n = 1 + fChooser.Pick(3); n > 0; --n)
			text += std::string(fChooser.From(steps)) + "\n";
		return text + "$0:=" + fChooser.From(results);
	}
	// The method of reals: below a bound of its first parameter it gives a leaf, else it calls
	// itself on that parameter less one (and less two, as a Fibonacci does), its second changed
	// by a constant on the way, now and then its own $2 assigned first.
	std::string PureMethod()
	{
		const char* const bounds[] = { "$1<2", "$1<=1", "$1<1", "$1<1.5" };
		const char* const leaves[] = { "$1", "$2", "$1*0.5+$2", "10", "$2-$1/2" };
		const char* const steps[] = { "$2", "$2*0.5", "$2+1", "$1" };
		std::string text = "If (" + std::string(fChooser.From(bounds)) + ")\n$0:=" + fChooser.From(leaves) + "\nElse\n";
		if (fChooser.Pick(3) == 0)
			text += "$2:=$2" + std::string(fChooser.From(kOperators)) + fChooser.From(kConstants) + "\n";
		const std::string once = MethodName(kPureMethod) + "($1-1;" + fChooser.From(steps) + ")";
		switch (fChooser.Pick(4)) {
			case 0: text += "$0:=" + once + "+" + MethodName(kPureMethod) + "($1-2;" + fChooser.From(steps) + ")\n"; break;
			case 1: text += "$0:=" + once + fChooser.From(kOperators) + fChooser.From(kConstants) + "+$1\n"; break;
			case 2: text += "$0:=(" + once + ")*$2-" + MethodName(kPureMethod) + "($1-2;$2)\n"; break;
			default: text += "$0:=" + once + "\n"; break;
		}
		return text + "End if";
	}
	std::string Method(int inMethod)
	{
		// Two calls a method at most, so that a run makes a bounded number of calls.
		fCallsLeft = 2;
		// Now and then locals declared first, as business methods begin.
		std::string start;
		if (fChooser.Pick(3) == 0)
			start = "variable_declare_" + std::string(fChooser.From(kDeclaredKinds)) + "($t" + (fChooser.Pick(2) == 0 ? ";$k" : "") + ")\n" + (fChooser.Pick(2) == 0 ? "// declared\n" : "");
		start += Collections(inMethod);
		if (inMethod == 0)
			return start + Logged() + "If ($1<1)\n$0:=$2\nElse\n$0:=" + MethodName(0) + "($1-1;$2;$3)+" + Expression(0) + "\nEnd if";
		std::string text = start + Logged() + "If ($1" + std::string(fChooser.From(kComparisons)) + fChooser.From(kConstants) + ")\n";
		switch (fChooser.Pick(4)) {
			case 0: return text + "$0:=" + Expression(inMethod) + "\nElse\n$0:=" + Expression(inMethod) + "\nEnd if";
			case 1: return text + "$2:=" + Expression(inMethod) + "\n$0:=" + Expression(inMethod) + "\nElse\n$0:=" + Expression(inMethod) + "\nEnd if";
			// The local returned as the last step, or read again after it.
			case 2: return text + "$t:=" + Expression(inMethod) + "\n$0:=$t\n$0:=$0+$t\nElse\n$0:=" + Expression(inMethod) + "\nEnd if";
			default: return text + "$t:=" + Expression(inMethod) + "\n$0:=$t\nElse\n$0:=" + Expression(inMethod) + "\nEnd if";
		}
	}

private:
	Chooser& fChooser;
	int fCallsLeft = 0;
	bool fHasArray = false;
	bool fHasObject = false;
	bool fHasText = false;
	std::vector<std::string> fLocals;
};

// A value as text: texts as they are, numbers and booleans to the last bit, arrays with their
// count, current element and elements (element 0 too), objects and collections as JSON.
std::string Display(const LanguageValue& inCell)
{
	if (IsArrayKind(inCell.fKind)) {
		int32_t count = 0;
		int32_t current = 0;
		GetArrayCountAndCurrent(inCell, &count, &current);
		std::string listed = "[" + std::to_string(count) + "@" + std::to_string(current) + ":";
		for (int32_t i = 0; i <= std::min(count, int32_t(64)); ++i) {
			LanguageValue element;
			bool owned = false;
			listed += GetLanguageArrayElement(inCell, i, -1, element, &owned, true) == 0 ? Display(element) + "/" + std::to_string(element.fKind) : std::string("?");
			listed += ";";
			if (owned)
				ClearLanguageValue(element);
		}
		return listed + "]";
	}
	if (inCell.fKind == lkObject || inCell.fKind == lkCollection) {
		VJSONValue json;
		VString stringified;
		LanguageValueToJSON(inCell, json, 0);
		if (json.Stringify(stringified) != VE_OK)
			return "<not stringified>";
		return stringified.ToUTF8();
	}
	VString text;
	if (LanguageValueToString(inCell, text))
		return text.ToUTF8();
	double real = 0;
	if (LanguageValueToReal(inCell, &real, true)) {
		char digits[40];
		std::snprintf(digits, sizeof(digits), "%.17g", real);
		return digits;
	}
	return "?";
}

// The run's locals, one "name kind value" line each, then the error code and the method and line
// the error was raised at.
std::string RunOnce(Program& ioProgram, VQzTokens* inCode, bool inCompiled)
{
	SetMethodCompilationEnabled(inCompiled);
	StErrorContextInstaller errors(false);
	VRefPtr<VQzVariables> locals(new VQzVariables(true), false);
	SetLanguageErrorCode(ioProgram.fContext.Get(), 0);
	calcblock frame(ioProgram.fContext.Get(), nullptr, 0, nullptr);
	calcblock* previous = ioProgram.fContext->SwapCurrentFrame(&frame);
	const int16_t code = ioProgram.fInterpreted->ExecuteMethodTokens(frame, inCode, nullptr, 0, locals.Get());
	ioProgram.fContext->SwapCurrentFrame(previous);
	std::string outcome;
	for (size_t i = 0; i < locals->GetCount(); ++i) {
		const VQzVariable* variable = locals->GetVariableAt(i);
		outcome += variable->GetName().ToUTF8() + " " + std::to_string(variable->GetCell().fKind) + " " + Display(variable->GetCell()) + "\n";
	}
	outcome += "code " + std::to_string(code) + "\n";
	// An error's method and line, as its report names them.
	VString method;
	int32_t line = 0;
	if (code != 0 && ioProgram.fContext->GetLastErrorPlace(method, line))
		outcome += "at " + method.ToUTF8() + " line " + std::to_string(line) + "\n";
	return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inBytes, size_t inSize)
{
	Program& program = GetProgram();
	if (inSize == 0 || inSize > 512)
		return 0;
	Chooser chooser(inBytes, inSize);
	Generator generator(chooser);
	std::string listing;
	auto install = [&](int inIndex, const std::string& inText) {
		listing += MethodName(inIndex) + ":\n" + inText + "\n";
		VQzTokens* code = Tokenize(inText);
		if (!code) {
			std::fprintf(stderr, "generated code does not tokenize:\n%s", listing.c_str());
			std::abort();
		}
		program.fDatabase.SetCode(inIndex, code);
	};
	for (int m = 0; m < kMethods; ++m)
		install(m, generator.Method(m));
	std::string run;
	for (int call = 0; call < 3; ++call)
		run += "$r" + std::to_string(call) + ":=" + MethodName(kMethods - 1) + "(" + chooser.From(kConstants) + ";" + (chooser.Pick(2) ? chooser.From(kConstants) : chooser.From(kTexts)) + ";$log)\n";
	// Chosen last, so that what the input chose before stays as it was.
	install(kPointedMethod, generator.PointedMethod());
	install(kArrayMethod, generator.ArrayMethod());
	install(kPureMethod, generator.PureMethod());
	install(kPairMethod, generator.PairMethod());
	run = "$log:=collection_create\n<>gn:=0\nvgn:=0\n" + run + run;
	VRefPtr<VQzTokens> main(Tokenize(run), false);
	if (!main)
		return 0;
	const std::string walked = RunOnce(program, main.Get(), false);
	// A fresh copy of the calling code: the compiled form is made on its first compiled run.
	VRefPtr<VQzTokens> again(Tokenize(run), false);
	const std::string compiled = RunOnce(program, again.Get(), true);
	SetMethodCompilationEnabled(true);
	// QZ_FUZZ_LISTING=1 shows what an input makes and what it left.
	if (const char* listing_wanted = std::getenv("QZ_FUZZ_LISTING"); listing_wanted && *listing_wanted == '1')
		std::fprintf(stderr, "%s\ncalls:\n%s\nleft:\n%s\n", listing.c_str(), run.c_str(), walked.c_str());
	if (walked != compiled) {
		std::fprintf(stderr, "the walk and the compiled forms differ\n%s\ncalls:\n%s\nwalked:\n%s\ncompiled:\n%s", listing.c_str(), run.c_str(), walked.c_str(), compiled.c_str());
		std::abort();
	}
	return 0;
}
