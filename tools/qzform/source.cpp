// qzform source METHOD EXPR [--write JSON] [--flags N]: runs the method text METHOD (lines
// separated by newlines, object notation on) in a language context of a bare database, then
// builds the data source of the expression EXPR in the same context and reads it, or writes
// the JSON value through it first (an empty text writes an undefined value). Prints one JSON object: "build" (false when the
// expression designates nothing), "status" and "kind" of the read, "value" (absent when
// empty), "formula" (the source's formula: "text" and the token "kinds"), and after a write
// "write" (its status) and "variables" (every process variable as JSON). The method's own
// local variables end with its run: the expression reaches process and interprocess ones.

#include "QzForm.h"

#include "app/ProgramEntry.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/context/FormulaEntryPoints.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzVariables.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/tokens/MethodTextFile.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"

#include <cstdio>

using namespace ulmo;

namespace qzform {

namespace {

nlohmann::ordered_json SourceCellToJSON(const LanguageValue& inCell, VDBLanguageContext* inContext)
{
	VJSONValue json;
	if (LanguageValueToJSON(inCell, json, inContext->GetCodeModeFlags()) != 0 || json.IsUndefined())
		return nullptr;
	VString text;
	if (json.Stringify(text) != VE_OK)
		return nullptr;
	return nlohmann::ordered_json::parse(text.ToUTF8(), nullptr, false);
}

nlohmann::ordered_json FormulaOfSource(VDataSource& inSource, VDBLanguageContext* inContext)
{
	MemHandle formula = inSource.MakeFormula();
	if (!formula)
		return nullptr;
	nlohmann::ordered_json out;
	VString text;
	TokensToText(formula, inContext, 0, text);
	out["text"] = text.ToUTF8();
	out["kinds"] = nlohmann::ordered_json::array();
	VisitFormulaTokens(formula, [&](const TokenRecord& inToken) {
		out["kinds"].push_back(int(inToken.Kind()));
		return true;
	});
	DisposeMemHandleAndClear(&formula);
	return out;
}

nlohmann::ordered_json ProcessVariables(VQzVariables* inTable, VDBLanguageContext* inContext)
{
	nlohmann::ordered_json out = nlohmann::ordered_json::object();
	for (size_t i = 0; inTable && i < inTable->GetCount(); ++i) {
		const VQzVariable* variable = inTable->GetVariableAt(i);
		out[variable->GetName().ToUTF8()] = SourceCellToJSON(variable->GetCell(), inContext);
	}
	return out;
}

// Runs the method, then probes the expression while the method's frame is current.
int ProbeExpressionSource(const std::string& inMethod, const std::string& inExpression, const std::string* inWrite, const uint32_t* inFlags, std::ostream& outStream)
{
	int32_t result = 0;
	VRefPtr<VQzTokens> code(TokenizeText(MethodTextFromBytes(inMethod), 0, &result), false);
	if (!code) {
		std::fprintf(stderr, "qzform: the method can't be tokenized (%d)\n", int(result));
		return 1;
	}
	VJSONValue written;
	if (inWrite && !inWrite->empty() && VJSONImporter::ParseUTF8(*inWrite, written) != VE_OK)
		throw UsageError("--write wants a JSON value");
	VQzDatabase database(nullptr);
	database.SetUnicodeMode(true);
	database.SetAcceptsDotSyntax(true);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	if (!root) {
		std::fprintf(stderr, "qzform: no language root\n");
		return 1;
	}
	database.SetLanguageRoot(root.Get());
	int status = 0;
	{
		VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
		VRefPtr<VDBLanguageContext> context(database.CreateLanguageContext(base.Get(), nullptr), false);
		auto* interpreted = context ? dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext()) : nullptr;
		if (!interpreted) {
			std::fprintf(stderr, "qzform: no language context\n");
			database.SetLanguageRoot(nullptr);
			return 1;
		}
		// A handle of cells holding $0, the method's result, alone.
		MemHandle parameters = NewMemHandle(int32_t(sizeof(LanguageValue)));
		if (!parameters) {
			std::fprintf(stderr, "qzform: out of memory\n");
			database.SetLanguageRoot(nullptr);
			return 1;
		}
		auto resultCell = [&]() -> LanguageValue& { return *reinterpret_cast<LanguageValue*>(*parameters); };
		resultCell().fKind = lkUndefined;
		resultCell().fMode = 0;
		calcblock frame(context.Get(), nullptr, 0, reinterpret_cast<LanguageValue**>(parameters));
		VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&database, VString("source")), false);
		VRefPtr<VQzVariables> locals(new VQzVariables(true), false);
		calcblock* previous = context->SwapCurrentFrame(&frame);
		int16_t error = interpreted->ExecuteMethodTokens(frame, code.Get(), descriptor.Get(), 0, locals.Get());
		nlohmann::ordered_json out;
		if (error != 0) {
			out["error"] = int(error);
			status = 1;
		} else {
			MemHandle tokens = ParseFormulaText(nullptr, VString(inExpression.c_str()), &database, false, 0);
			uint32_t flags = inFlags ? *inFlags : context->GetDataSourceModeFlags() | VDataSource::kConvert;
			VRefPtr<VDataSource> source(tokens ? MakeExpressionSource(context.Get(), tokens, 0, -1, flags, &frame) : nullptr, false);
			DisposeMemHandleAndClear(&tokens);
			out["build"] = bool(source);
			if (source && inWrite) {
				LanguageValue cell;
				cell.fKind = lkUndefined;
				cell.fMode = 0;
				bool owned = false;
				int32_t converted = inWrite->empty() ? 0 : SetLanguageValueFromJSON(written, cell, 0, &owned);
				out["write"] = converted != 0 ? converted : source->SetValue(cell, int32_t(flags | VDataSource::kHandOver));
				if (converted != 0)
					ClearLanguageValue(cell);
				out["variables"] = ProcessVariables(interpreted->GetScopeVariables(kProcessScope, 0), context.Get());
			}
			if (source) {
				StLanguageValue read;
				out["status"] = source->GetValue(read.Get());
				out["kind"] = int(read->fKind);
				if (read->fKind != lkUndefined)
					out["value"] = SourceCellToJSON(read.Get(), context.Get());
				out["formula"] = FormulaOfSource(*source, context.Get());
			} else {
				status = 1;
			}
		}
		context->SwapCurrentFrame(previous);
		context->FlushDeferredErrors();
		ClearLanguageValue(resultCell());
		DisposeMemHandle(parameters);
		outStream << out.dump() << "\n";
	}
	database.SetLanguageRoot(nullptr);
	return status;
}

} // namespace

int Source(const std::string& inMethod, const std::string& inExpression, const std::string* inWrite, const uint32_t* inFlags, std::ostream& outStream)
{
	VListCodeDatabase code;
	code.SetAcceptsDotSyntax(true);
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzform: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	SetHostCodeDatabase(&code);
	int status = ProbeExpressionSource(inMethod, inExpression, inWrite, inFlags, outStream);
	SetHostCodeDatabase(nullptr);
	return status;
}

} // namespace qzform
