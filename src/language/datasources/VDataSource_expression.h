#pragma once

// The data source of an expression that designates no storage: the first read evaluates the
// expression's tokens into a cell the source owns, later reads copy it until NotifyChanged;
// writes are refused. And the builder of
// data sources from tokenized expressions.

#include "language/datasources/VDataSource.h"

#include "runtime/memory/MemHandles.h"

class calcblock;

struct TokenRecord;

class VDataSource_expression : public VDataSource {
public:
	// Takes the tokens (a formula handle it disposes). The frame gives the parameters and
	// the default table of the evaluation; it may be null.
	VDataSource_expression(VDBLanguageContext* inContext, calcblock* inFrame, MemHandle inTokens, uint32_t inFlags);
	VDataSource_expression(const VDataSource_expression&) = delete;
	VDataSource_expression& operator=(const VDataSource_expression&) = delete;

	// 0 (an undefined value when the evaluation fails), -3 when memory runs out.
	int32_t GetValue(LanguageValue& outCell) override;
	// The next read evaluates again.
	void NotifyChanged() override;
	// The number of evaluations so far.
	uint32_t GetStamp() override { return uint32_t(fEvaluationCount); }
	// Binds the evaluation to the frame; the next read evaluates again.
	void SetExecutionFrame(calcblock* inFrame) override;
	uBYTE GetKind(int16_t* outLength) override;
	bool IsWritable() override { return false; }
	VDBLanguageContext* GetLanguageContext() override { return fContext; }
	VDataSource* Clone() const override;
	// A copy of the tokens.
	MemHandle MakeFormula() override;

	// Evaluates now, keeping the result and its error code.
	void Evaluate();
	// A failed evaluation then reads as the error's text ("Error " and the number).
	void SetErrorAsText(bool inErrorAsText) { fErrorAsText = inErrorAsText; }
	// The last evaluation's error code; with outText its text (empty without error).
	int16_t GetErrorText(ulmo::VString* outText) const;
	int32_t GetEvaluationCount() const { return fEvaluationCount; }
	// The formula's first token; whether more tokens follow it (false for an empty formula).
	bool GetFirstToken(TokenRecord& outToken) const;

protected:
	~VDataSource_expression() override;

private:
	VDBLanguageContext* fContext;
	calcblock* fFrame;
	MemHandle fTokens;
	LanguageValue fCell; // the last evaluation's result
	bool fEvaluated = false;
	bool fErrorAsText = false;
	int16_t fLastError = 0;
	int32_t fEvaluationCount = 0;
};

// The data source that the tokens [inFirst, inEnd) of a formula designate (inEnd -1: to the
// last token), walking them from the last: a property name gives a ds source over the
// source of what comes before it (with inFlags), a lone field, variable or parameter token
// that kind's source, a dereference a pointer source over the source before it, anything
// else an evaluated expression. When what comes before a property name or a dereference is
// neither a reference nor a call, the whole range is one evaluated expression. The frame (the context's current one when null) gives the
// parameters, the default table and the record access. Null for an empty or malformed
// range, or when a part designates nothing; the caller releases the source.
VDataSource* MakeExpressionSource(VDBLanguageContext* inContext, MemHandle inTokens, int32_t inFirst, int32_t inEnd, uint32_t inFlags, calcblock* inFrame = nullptr);

// The data source a form object, list column or tag whose code is the formula gets: the
// writable source of a reference (MakeExpressionSource), else the formula evaluated. Null for
// a null formula; the formula stays the caller's.
VDataSource* MakeDataSourceFromFormula(VDBLanguageContext* inContext, MemHandle inFormula, uint32_t inFlags, calcblock* inFrame = nullptr);
