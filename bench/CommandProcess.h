#pragma once

// A process of a bare interpreted database with one process variable, and calls of built-in
// commands through the command table as methods make them. Included by the bench sources
// that time one command beside Python.

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "values/LanguageConversions.h"

#include <memory>
#include <string>
#include <vector>

namespace qzbench {

// A literal text parameter.
class TextCell {
public:
	explicit TextCell(const std::string& inUTF8)
	{
		fCell.fKind = lkUndefined;
		ulmo::VString text;
		text.FromUTF8(inUTF8);
		SetLanguageValueFromString(text, fCell);
	}
	~TextCell() { ClearLanguageValue(fCell); }
	TextCell(const TextCell&) = delete;
	TextCell& operator=(const TextCell&) = delete;
	LanguageValue* Get() { return &fCell; }

private:
	LanguageValue fCell;
};

class CommandProcess {
public:
	// inVariable: the one-letter name of the process variable the calls work on.
	explicit CommandProcess(char inVariable)
		: fDatabase(nullptr)
	{
		fStarted = StartLanguage(false);
		fRoot = ulmo::VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(&fDatabase, nullptr)), false);
		fDatabase.SetLanguageRoot(fRoot.Get());
		fBase = ulmo::VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
		fContext = ulmo::VRefPtr<VDBLanguageContext>(fDatabase.CreateLanguageContext(fBase.Get(), nullptr), false);
		fFrame = std::make_unique<calcblock>(fContext.Get(), nullptr, 0, nullptr);
		fName[0] = 1;
		fName[1] = ulmo::uBYTE(inVariable);
		MakeVariableReferenceCell(fReference, 1, 0, fName);
	}
	~CommandProcess()
	{
		fFrame.reset();
		fContext = nullptr;
		fDatabase.SetLanguageRoot(nullptr);
	}
	CommandProcess(const CommandProcess&) = delete;
	CommandProcess& operator=(const CommandProcess&) = delete;

	// True when the language started with a body for every number up to inHighestCommand.
	bool IsReady(int32_t inHighestCommand) const { return fStarted && fContext && GetLanguageCommandTable(false).fCount >= inHighestCommand; }

	// The variable takes the value (the cell is emptied).
	void SetVariable(LanguageValue& ioValue)
	{
		ulmo::VRefPtr<VDataSource_variable> variable(new VDataSource_variable(fContext.Get(), 1, fName, VDataSource::kConvert), false);
		variable->SetValue(ioValue, int32_t(VDataSource::kHandOver));
	}

	// A copy of the variable's value into a cell of the caller's (cleared by the caller).
	void CopyVariable(LanguageValue& outValue)
	{
		ulmo::VRefPtr<VDataSource_variable> variable(new VDataSource_variable(fContext.Get(), 1, fName, VDataSource::kConvert), false);
		variable->GetValue(outValue);
	}

	// Calls the command with the variable as its parameter inVariableAt (1-based) and the
	// cells given around it; the result is dropped.
	void Call(int32_t inCommand, std::vector<LanguageValue*> inOthers, size_t inVariableAt)
	{
		std::vector<LanguageValue*> parameters = std::move(inOthers);
		parameters.insert(parameters.begin() + std::ptrdiff_t(inVariableAt - 1), &fReference);
		CallWith(inCommand, parameters);
	}
	// Calls the command with the cells as its parameters; the result is dropped.
	void CallWith(int32_t inCommand, std::vector<LanguageValue*> inParameters)
	{
		LanguageValue result;
		result.fKind = lkUndefined;
		CommandCallBlock block;
		block.result = &result;
		block.frame = fFrame.get();
		block.params = inParameters.data();
		block.count = int32_t(inParameters.size());
		block.commandNumber = inCommand;
		GetLanguageCommandTable(false).fHandlers[inCommand - 1](block);
		ClearLanguageValue(result);
	}
	VDBLanguageContext* GetContext() const { return fContext.Get(); }

private:
	VQzDatabase fDatabase;
	bool fStarted = false;
	ulmo::VRefPtr<VDBLanguageRoot> fRoot;
	ulmo::VRefPtr<VDBBaseContext> fBase;
	ulmo::VRefPtr<VDBLanguageContext> fContext;
	std::unique_ptr<calcblock> fFrame;
	ulmo::uBYTE fName[2];
	LanguageValue fReference;
};

} // namespace qzbench
