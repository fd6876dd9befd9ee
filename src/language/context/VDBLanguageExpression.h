#pragma once

// The engine's language expression implemented over the language: tokenized code evaluated
// per record, with that record made the current record of its table context, in the
// language context of the process that owns the engine context. Also written to and read
// back from streams (text, tokens, parameters) when a query or sort travels.

#include "values/VLanguageParameterList.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzLanguageExpression.h"
#include "runtime/memory/MemHandles.h"

#include <atomic>

class VDBBaseContext;
class VDBLanguageContext;
class VDBTableContext;

class VDBLanguageExpression : public DBQzLanguageExpression {
public:
	// Owns the formula; no parameters.
	VDBLanguageExpression(const ulmo::VString& inText, MemHandle inFormula);
	// Owns the formula; borrows the caller's cells (inCells[1..inCount] the parameters),
	// which must outlive the expression and are left intact by it.
	VDBLanguageExpression(const ulmo::VString& inText, MemHandle inFormula, int32_t inCount, LanguageValue** inCells);
	VDBLanguageExpression(const VDBLanguageExpression&) = delete;
	VDBLanguageExpression& operator=(const VDBLanguageExpression&) = delete;

	ulmo::sLONG Retain() override;
	ulmo::sLONG Release() override;
	// Null with ('ulmo', 100) when the code gave nothing or could not run in the context
	// (no language process behind the engine context); null with ('QzRT', e), also pushed on
	// the task, when the code failed.
	ulmo::VValue* Evaluate(CDBQzBaseContext* inContext, void* inUnused, CDBQzRecord* inRecord, ulmo::VError* outError, const DBQzCurrents* inCurrents) override;
	// True only for a boolean true. Code that could not run sets ('ulmo', 100) as Evaluate
	// does, so a query over a context without its process fails instead of finding nothing.
	bool EvaluateAsBoolean(CDBQzBaseContext* inContext, void* inUnused, CDBQzRecord* inRecord, ulmo::VError* outError) override;
	// The tokens rendered as text (empty without a language context to render with).
	ulmo::VError GetDescription(ulmo::VString& outText) override;
	// ('dbmg', 1091) for compiled code, which has no stream form; nothing is written then.
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream) override;
	void PrepareTable(CDBQzBaseContext* inContext, void* inUnused, ulmo::sLONG inTable, void* inUnused2, const DBQzCurrents* inCurrents) override;

	const ulmo::VString& GetText() const { return fText; }
	MemHandle GetFormula() const { return fFormula; }
	const VLanguageParameterList& GetParameters() const { return fParameters; }
	// Set at the first evaluation without currents, then kept.
	bool IsAnalysed() const { return fAnalysed; }
	bool UsesOneRelations() const { return fUsesOne; }
	bool UsesManyRelations() const { return fUsesMany; }

protected:
	~VDBLanguageExpression() override;

private:
	friend DBQzLanguageExpression* ReadLanguageExpression(ulmo::VStream& ioStream);
	// False when the chain to the language context is broken (nothing ran, no error set).
	bool EvaluateCore(CDBQzBaseContext* inContext, CDBQzRecord* inRecord, ulmo::VError* outError, const DBQzCurrents* inCurrents, LanguageValue& outResult);
	void AnalyseRelations(VDBTableContext& inTable, VDBBaseContext& inDatabase);

	MemHandle fFormula;
	VLanguageParameterList fParameters;
	ulmo::VString fText;
	bool fOwnsParameters = true;
	bool fAnalysed = false;
	bool fUsesOne = false;
	bool fUsesMany = false;
	std::atomic<ulmo::sLONG> fRefCount{ 1 };
};

// Compiled code rather than tokens: the mark that has the language context run it compiled.
bool IsCompiledFormula(MemHandle inFormula);

// A new expression (one reference) read from what WriteToStream wrote; null when the stream
// holds none (the stream's error set), every count checked against the bytes left.
DBQzLanguageExpression* ReadLanguageExpression(ulmo::VStream& ioStream);
