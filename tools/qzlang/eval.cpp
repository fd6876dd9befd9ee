// qzlang eval EXPRESSION: tokenizes the expression, evaluates it in a fresh context of a bare
// database and prints the value's display text, or "error N" (exit status 1) when the
// evaluation raises language error N. qzlang eval --each FILE evaluates each line of FILE so,
// each in a run of its own (each.h), for tables of many expressions.
//
// The context is the interpreted execution mode's, as a database opened interpreted gets.
// --mac makes the database keep its texts in the Mac character set.

#include "each.h"

#include "app/ProgramEntry.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VProcess.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/formats/NumberText.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

// Turns expression text into one printed line: RunEvalCommand settles the options and starts the
// language, Evaluate tokenizes and executes, and DisplayText formats the value. The choice of
// object notation travels in the host code database, while the character set is passed down as an
// argument. The runtime must be started and the host set before Evaluate runs, whether directly or
// in a forked child. Each evaluation builds its own database, root and context, so none of these
// is shared between expressions.
int RunEvalCommand(int argc, char** argv);

namespace {

// Two digits are a minimum, not a limit: 7 gives "07" and 100 gives "100", so long times keep all
// their hours.
std::string TwoDigits(int inValue)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%02d", inValue);
	return text;
}

std::string DisplayText(const LanguageValue& inValue, VDBLanguageContext* inContext)
{
	char text[64];
	switch (inValue.fKind) {
		case lkUndefined:
			return "";
		case lkNull:
			return "null";
		case lkReal:
			return FormatRealText(CellGet<double>(&inValue, kValueOffset), '.').ToUTF8();
		case lkLongInteger:
			return std::to_string(CellGet<int32_t>(&inValue, kValueOffset));
		case lkInteger:
			return std::to_string(CellGet<int16_t>(&inValue, kValueOffset));
		case lkInt64:
			return std::to_string(CellGet<int64_t>(&inValue, kValueOffset));
		case lkBoolean:
			return inValue.fPayload[0] ? "True" : "False";
		case lkDate:
			std::snprintf(text, sizeof(text), "%04d-%02d-%02d", CellGet<int16_t>(&inValue, kDateYearOffset), CellGet<int16_t>(&inValue, kDateMonthOffset), CellGet<int16_t>(&inValue, kDateDayOffset));
			return text;
		case lkTime: {
			int32_t seconds = CellGet<int32_t>(&inValue, kValueOffset);
			std::string sign = seconds < 0 ? "-" : "";
			// Widened before negating, since the lowest 32-bit value has no positive counterpart.
			// For -5025 seconds the magnitude is 5025: 1 hour, 83 % 60 = 23 minutes, 45 seconds,
			// shown as "-01:23:45".
			int64_t magnitude = seconds < 0 ? -int64_t(seconds) : seconds;
			return sign + TwoDigits(int(magnitude / 3600)) + ":" + TwoDigits(int(magnitude / 60 % 60)) + ":" + TwoDigits(int(magnitude % 60));
		}
		case lkObject:
		case lkCollection: {
			VJSONValue json;
			if (LanguageValueToJSON(inValue, json, inContext->GetCodeModeFlags()) != 0)
				return "";
			VString out;
			if (json.Stringify(out) != VE_OK)
				return "";
			return out.ToUTF8();
		}
		default: {
			VString out;
			// A text kind whose conversion fails falls through to the type name in angle brackets,
			// as the kinds without a display form do.
			if (IsTextKind(inValue.fKind) && LanguageValueToString(inValue, out))
				return out.ToUTF8();
			GetValueTypeName(inValue, out);
			return "<" + out.ToUTF8() + ">";
		}
	}
}

} // namespace

namespace {

int Evaluate(const std::string& inExpression, bool inUnicode)
{
	int32_t result = 0;
	// The pointer takes over the reference TokenizeText answers, so every return below releases
	// the tokens.
	VRefPtr<VQzTokens> tokens(TokenizeText(VString(inExpression.c_str()), 0, &result), false);
	if (!tokens || tokens->GetCount() < 1) {
		std::fprintf(stderr, "qzlang: the expression can't be tokenized\n");
		return 1;
	}
	VQzDatabase database(nullptr);
	database.SetUnicodeMode(inUnicode);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	if (!root) {
		std::fprintf(stderr, "qzlang: no language root\n");
		return 1;
	}
	database.SetLanguageRoot(root.Get());
	int status = 0;
	{
		// The value, context and base live in this inner block so that they are gone before the
		// root is detached from the database below.
		VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
		VRefPtr<VDBLanguageContext> context(database.CreateLanguageContext(base.Get(), nullptr), false);
		if (!context) {
			std::fprintf(stderr, "qzlang: no language context\n");
			return 1;
		}
		StLanguageValue value;
		// Buffers count from 1, and only the first statement is executed.
		int16_t code = context->ExecuteInFrame(tokens->GetBuffer(1), nullptr, nullptr, 0, &*value, -1, nullptr);
		// An error can be recorded in the context although the call itself answered 0, so both are
		// consulted before the value is printed.
		if (code == 0)
			code = context->GetLanguageErrorCode();
		if (code != 0) {
			std::printf("error %d\n", int(code));
			VString text;
			if (GetLanguageErrorText(code, text))
				std::fprintf(stderr, "qzlang: error %d: %s\n", int(code), text.ToUTF8().c_str());
			status = 1;
		} else {
			std::printf("%s\n", DisplayText(*value, context.Get()).c_str());
		}
	}
	// The database is declared before the root and so outlives it; detaching here leaves it no
	// pointer to a released root.
	database.SetLanguageRoot(nullptr);
	return status;
}

} // namespace

int RunEvalCommand(int argc, char** argv)
{
	bool dot = false;
	bool unicode = true;
	int i = 1;
	for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
		std::string option = argv[i];
		if (option == "--dot")
			dot = true;
		else if (option == "--mac")
			unicode = false;
	}
	// i stands on "eval" here: "qzlang --dot eval --each FILE" has argc 5 and i 2, which leaves 3,
	// while a single expression leaves 2.
	bool each = argc - i == 3 && std::string(argv[i + 1]) == "--each";
	if (argc - i != 2 && !each) {
		std::fprintf(stderr, "usage: qzlang [--dot] [--mac] eval EXPRESSION\n       qzlang [--dot] [--mac] eval --each FILE\n");
		return 2;
	}
	std::vector<std::string> expressions;
	if (each) {
		std::ifstream file(argv[i + 2]);
		if (!file) {
			std::fprintf(stderr, "qzlang: cannot read %s\n", argv[i + 2]);
			return 1;
		}
		// Empty lines are kept, so the runs stay in step with the lines of the file.
		for (std::string line; std::getline(file, line);)
			expressions.push_back(line);
	}
	VListCodeDatabase code;
	code.SetAcceptsDotSyntax(dot);
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	// Set after the start and before any evaluation; a forked child inherits it along with the
	// started language.
	SetHostCodeDatabase(&code);
	if (each)
		return RunEachInChild(expressions, [&](const std::string& inExpression) { return Evaluate(inExpression, unicode); });
	return Evaluate(argv[i + 1], unicode);
}
