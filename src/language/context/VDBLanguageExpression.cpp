/*
 * Evaluates a language formula for the database engine, one record at a time. Evaluate and
 * EvaluateAsBoolean both go through EvaluateCore, which makes the record current, loads related
 * records if the tokens may need them, runs the code in a frame and puts the previous record back.
 * WriteToStream and ReadLanguageExpression form a pair that must keep the same order: text,
 * tokens, parameters. A maker installed during static initialisation lets database code create
 * these expressions through a slot.
 */
#include "language/context/VDBLanguageExpression.h"

#include "database/access/CDBQzContextOwner.h"
#include "database/access/FormulaExpressions.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/VErrorQz.h"

#include <cstring>
#include <memory>
#include <set>

using namespace ulmo;

namespace {

// Commands whose code may reach related records however the formula names them.
constexpr int16_t kRelationCommands[] = { 1007, 63 };

// What Evaluate answers when the code gave no value.
constexpr VError kNoValue = VE_VALUE_CANNOT_BE_SERIALIZED;

// The database's queries and sorts make their expressions through this maker.
class VLanguageFormulaExpressions final : public IFormulaExpressions {
public:
	DBQzLanguageExpression* NewFormulaExpression(const VString& inText, MemHandle inFormula, int32_t inCount, LanguageValue** inCells) override
	{
		// Without cells or with a count of zero the expression gets an empty parameter list of its
		// own, and borrows nothing.
		return inCells && inCount > 0 ? new VDBLanguageExpression(inText, inFormula, inCount, inCells) : new VDBLanguageExpression(inText, inFormula);
	}
	// The leading :: reaches the free function; without it the method would call itself for ever.
	bool IsCompiledFormula(MemHandle inFormula) override { return ::IsCompiledFormula(inFormula); }
	void GetFormulaText(VDBLanguageContext* inContext, MemHandle inFormula, VString& outText) override { TokensToText(inFormula, inContext, 0, outText); }
	int16_t ExecuteFormula(VDBLanguageContext* inContext, MemHandle inFormula, VDBQzTableProxy* inTable, int32_t inMode, LanguageValue* outResult, int32_t inCount, LanguageValue** inCells) override
	{
		return inContext->ExecuteInFrame(inFormula, inTable, nullptr, inMode, outResult, inCount, inCells);
	}
};

// The constant exists for the side effect of its initialiser. The maker is a function static
// because the slot keeps its address after the lambda returns.
[[maybe_unused]] const bool sFormulaExpressionsInstalled = [] {
	static VLanguageFormulaExpressions sExpressions;
	FormulaExpressionsSlot().Install(&sExpressions);
	return true;
}();

} // namespace

bool IsCompiledFormula(MemHandle inFormula)
{
	// The mark is a 16-bit value at offset 2, so a shorter handle cannot hold one and is not read.
	if (!inFormula || GetMemHandleSize(inFormula) < 4)
		return false;
	int16_t length = 0;
	std::memcpy(&length, *inFormula + 2, sizeof(length));
	return length == kCompiledFormulaLength;
}

// --- The expression

VDBLanguageExpression::VDBLanguageExpression(const VString& inText, MemHandle inFormula)
	: fFormula(inFormula)
	, fParameters(0, lkUndefined)
	, fText(inText)
{
}

VDBLanguageExpression::VDBLanguageExpression(const VString& inText, MemHandle inFormula, int32_t inCount, LanguageValue** inCells)
	: fFormula(inFormula)
	, fParameters(0, lkUndefined)
	, fText(inText)
	, fOwnsParameters(false)
{
	// The count includes the unused cell 0: three parameters give fCount 4, and EvaluateCore
	// subtracts one again when it passes them on.
	if (inCells && inCount >= 0) {
		fParameters.fCells = reinterpret_cast<MemHandle>(inCells);
		fParameters.fCount = inCount + 1;
	}
}

VDBLanguageExpression::~VDBLanguageExpression()
{
	DisposeMemHandle(fFormula);
	// The list's own destructor runs after this body. Detaching borrowed cells first stops it from
	// disposing of the caller's array.
	if (!fOwnsParameters) {
		fParameters.fCells = nullptr;
		fParameters.fCount = 0;
	}
}

sLONG VDBLanguageExpression::Retain()
{
	return ++fRefCount;
}

sLONG VDBLanguageExpression::Release()
{
	// Kept in a local because the object, and its counter with it, may be gone when the value is
	// returned.
	sLONG count = --fRefCount;
	if (count == 0)
		delete this;
	return count;
}

bool VDBLanguageExpression::EvaluateCore(CDBQzBaseContext* inContext, CDBQzRecord* inRecord, VError* outError, const DBQzCurrents* inCurrents, LanguageValue& outResult)
{
	// Set before any early return, so callers can convert and clear the result whatever happened.
	outResult.fKind = lkUndefined;
	VDBLanguageContext* language = GetEngineContextLanguage(inContext);
	if (!language || !inRecord || !inRecord->GetTableDefinition())
		return false;
	VDBBaseContext* database = language->GetBaseContext();
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(database->GetDatabase(), inRecord->GetTableDefinition()->GetNumber());
	VDBTableContext* table = database->GetTableContext(proxy, true);
	if (!table)
		return false;

	// From here to PopRecord there must be no early return: the pushed record and the callback
	// depth each have to be undone.
	table->PushRecord();
	table->TakeEngineRecord(inRecord);
	database->ChangeEngineCallbackDepth(true);
	if (inCurrents) {
		database->ApplyEngineCurrents(*inCurrents);
	} else {
		// The tokens are scanned once and the answer is reused for later records. An evaluation
		// with currents skips this and leaves fAnalysed as it was.
		if (!fAnalysed) {
			fAnalysed = true;
			AnalyseRelations(*table, *database);
		}
		if (fUsesOne || fUsesMany)
			table->LoadRelatedRecords(fUsesOne, fUsesMany, 1);
	}
	// Without parameters the frame gets -1 and no cells: no parameter list at all.
	int16_t code = language->ExecuteInFrame(fFormula, proxy, nullptr, 0, &outResult, fParameters.fCount - 1, reinterpret_cast<LanguageValue**>(fParameters.fCells));
	database->ChangeEngineCallbackDepth(false);
	if (code != 0) {
		VError pushed = PushErrorQuietly(new VErrorBase(MakeLanguageError(code)));
		if (outError)
			*outError = pushed;
	}
	table->PopRecord();
	// True means that the code was run, even if it failed; a failure shows only in the error.
	return true;
}

VValue* VDBLanguageExpression::Evaluate(CDBQzBaseContext* inContext, void*, CDBQzRecord* inRecord, VError* outError, const DBQzCurrents* inCurrents)
{
	VError err = VE_OK;
	LanguageValue result{};
	EvaluateCore(inContext, inRecord, &err, inCurrents, result);
	VValueSingle* value = nullptr;
	// The conversion must come before the clear, which gives up what the cell holds.
	if (err == VE_OK)
		MakeVValueFromLanguageValue(result, &value);
	ClearLanguageValue(result);
	// Also covers an EvaluateCore that ran nothing: it reports no error and leaves the result
	// undefined.
	if (!value && err == VE_OK)
		err = kNoValue;
	if (outError)
		*outError = err;
	return value;
}

bool VDBLanguageExpression::EvaluateAsBoolean(CDBQzBaseContext* inContext, void*, CDBQzRecord* inRecord, VError* outError)
{
	VError err = VE_OK;
	LanguageValue result{};
	// The return value is needed here because false is a valid answer and could not show that
	// nothing ran.
	bool ran = EvaluateCore(inContext, inRecord, &err, nullptr, result);
	// A result of another kind is false without an error, even a number such as 1.
	bool answer = err == VE_OK && result.fKind == lkBoolean && result.fPayload[0] != 0;
	ClearLanguageValue(result);
	if (!ran)
		err = kNoValue;
	if (outError)
		*outError = err;
	return answer;
}

VError VDBLanguageExpression::GetDescription(VString& outText)
{
	// Rendered from the tokens and not from fText, so it may differ from GetText().
	TokensToText(fFormula, GetTaskLanguageContext(), 0, outText);
	return VE_OK;
}

VError VDBLanguageExpression::WriteToStream(VStream& ioStream)
{
	// Tested before the first write, so a refusal leaves the stream untouched.
	if (IsCompiledFormula(fFormula))
		return VE_DBQZ_COMPILED_EXPRESSION;
	VError err = ioStream.PutValue(fText);
	if (err == VE_OK)
		err = WriteTokensToStream(ioStream, fFormula);
	// A cell without stream form fails the list without marking the stream: its own error.
	if (err == VE_OK)
		err = fParameters.WriteToStream(ioStream);
	return err != VE_OK ? err : ioStream.GetLastError();
}

void VDBLanguageExpression::PrepareTable(CDBQzBaseContext* inContext, void*, sLONG inTable, void*, const DBQzCurrents* inCurrents)
{
	VDBLanguageContext* language = GetEngineContextLanguage(inContext);
	if (!language)
		return;
	VDBBaseContext* database = language->GetBaseContext();
	VDBTableContext* table = database->GetTableContextByNumber(sWORD(inTable), true);
	if (!table)
		return;
	VRefPtr<VDBRecord> null(table->RetainNullRecord(), false);
	// Nothing is pushed here, unlike in EvaluateCore, so this record stays current after the call.
	// The currents are applied afterwards, on top of it.
	table->SetCurrentRecord(null.Get());
	if (inCurrents)
		database->ApplyEngineCurrents(*inCurrents);
}

// Errs on the side of loading: code whose field use cannot be read from the tokens counts as using
// both directions.
void VDBLanguageExpression::AnalyseRelations(VDBTableContext& inTable, VDBBaseContext& inDatabase)
{
	std::set<VDBTableContext*> one, many;
	inTable.CollectOneRelatedContexts(one);
	inTable.CollectManyRelatedContexts(many);
	bool oneMark = false, manyMark = false;
	int16_t offset = 0;
	for (;;) {
		// Moves offset on to the following token. The loop ends only at TokenEnd, so the formula
		// must be terminated.
		const uBYTE* token = NextTokenInPlace(fFormula, offset);
		uBYTE kind = token[0];
		if (kind == TokenEnd)
			break;
		if (kind == TokenCommand) {
			int16_t command = 0;
			std::memcpy(&command, token + 2, sizeof(command));
			for (int16_t relation : kRelationCommands)
				if (command == relation)
					oneMark = manyMark = true;
		} else if (kind == TokenFieldRef) {
			int16_t tableNumber = 0;
			std::memcpy(&tableNumber, token + 4, sizeof(tableNumber));
			// Table number 0 means the table being evaluated. A context that does not exist yet is
			// not created for the scan and sets no mark.
			VDBTableContext* context = tableNumber == 0 ? &inTable : inDatabase.GetTableContextByNumber(tableNumber, false);
			if (context && one.count(context))
				oneMark = true;
			if (context && many.count(context))
				manyMark = true;
		} else if (kind == TokenMethodCall || kind == TokenPluginCommand || kind == TokenDereference) {
			oneMark = manyMark = true;
		}
	}
	// A mark counts only if there is something to load: a method call on a table with one
	// relations but no many relations sets fUsesOne alone.
	fUsesOne = oneMark && !one.empty();
	fUsesMany = manyMark && !many.empty();
}

DBQzLanguageExpression* ReadLanguageExpression(VStream& ioStream)
{
	std::unique_ptr<VValueSingle> text(ioStream.GetValue());
	if (!text)
		return nullptr;
	const auto* string = dynamic_cast<const VString*>(text.get());
	if (!string) {
		ioStream.SetError(VE_STREAM_BAD_DATA);
		return nullptr;
	}
	MemHandle formula = nullptr;
	if (ReadTokensFromStream(ioStream, &formula) != VE_OK || !formula) {
		if (!formula)
			ioStream.SetError(VE_STREAM_BAD_DATA);
		DisposeMemHandle(formula);
		return nullptr;
	}
	// Read into a local list first, so that on failure only the formula has to be disposed of
	// here.
	VLanguageParameterList parameters(0, lkUndefined);
	if (parameters.ReadFromStream(ioStream) != VE_OK) {
		ioStream.SetError(VE_STREAM_BAD_DATA); // the list raises without marking the stream
		DisposeMemHandle(formula);
		return nullptr;
	}
	auto* expression = new VDBLanguageExpression(*string, formula);
	// The constructor used above leaves fOwnsParameters true, so the swapped-in cells are freed
	// with the expression.
	expression->fParameters.Swap(parameters);
	return expression;
}
