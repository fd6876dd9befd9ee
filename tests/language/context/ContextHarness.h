#pragma once

// A host database with two components, each with a root of a test kind whose contexts keep
// process variables in a map: enough of a database and of a context kind to run the shared
// context code.

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "values/LanguageValue.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TestContext;

class TestRoot : public VDBLanguageRoot {
public:
	TestRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot)
		: VDBLanguageRoot(inDatabase, inHostRoot, true)
	{}
	void SetRealComparisonPrecision(double inPrecision) override { fPrecision = inPrecision; }
	double GetRealComparisonPrecision() const override { return fPrecision; }
	VDBLanguageContext* NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) override;
	VDBLanguageRoot* GetCompiledRoot() override { return fCompiledRoot; }

	void* GetDebugger() override { return fDebugger; }

	VDBLanguageRoot* fCompiledRoot = nullptr; // borrowed
	void* fDebugger = nullptr;
	// 1: contexts answer as the interpreted side, 2: as the compiled side.
	int fRole = 0;
	bool fFailNewContext = false;
	bool fFailPrepare = false;
	std::atomic<int32_t> fPrepareCalls{ 0 }; // contexts are made on several threads

protected:
	~TestRoot() override = default;

private:
	double fPrecision = 1e-6;
};

class TestContext : public VDBLanguageContext {
public:
	TestContext(TestRoot* inRoot, VDBBaseContext* inBase, VDBLanguageContext* inHost)
		: VDBLanguageContext(inRoot, inBase, inHost)
		, fTestRoot(inRoot)
	{}

	VDBLanguageRoot* GetLanguageRoot() const override { return fTestRoot; }
	bool PrepareExecution(VQzDatabase*, const std::vector<VDBLanguageContext*>&) override;
	bool GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outError, void*, void*) override;
	int32_t SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void*, void*) override;
	int32_t AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue) override;
	bool MarkVariable(uint8_t, const uint8_t* inPascalName) override
	{
		fMarked.push_back(Name(inPascalName));
		return true;
	}
	// Names pointer records when fNamesPointers is set; counts the requests.
	bool GetPointerVariableName(const uint8_t*, uint8_t* outScope, uint8_t* outName, size_t, int32_t* outIndex) override
	{
		++fPointerNameCalls;
		if (!fNamesPointers)
			return false;
		*outScope = 1;
		outName[0] = 0;
		*outIndex = fTestRoot->fRole;
		return true;
	}
	int32_t DeclareVariable(uint8_t, const uint8_t*, uint8_t, int32_t) override { return ++fDeclarations; }
	void SetRangeChecking(uint8_t inRangeChecking) override
	{
		fRangeCheckingSeen = inRangeChecking;
		VDBLanguageContext::SetRangeChecking(inRangeChecking);
	}
	void SetPendingErrorByte(bool inOn) override { fPendingErrorByte = inOn; }
	void ClearProcessVariable(int32_t inFormNumber) override { fClearedForms.push_back(inFormNumber); }
	std::vector<int32_t> fClearedForms;
	int fPendingErrorByte = -1;
	int32_t fPointerNameCalls = 0;
	bool fNamesPointers = false;
	int32_t fDeclarations = 0;
	int fRangeCheckingSeen = -1;
	void OnAbortBegin() override { ++fAbortBegins; }
	void OnAbortEnd() override { ++fAbortEnds; }
	VDBLanguageContext* GetInterpretedContext() override { return fInterpreted ? fInterpreted
			: fTestRoot->fRole == 1                                            ? this
																			   : nullptr; }
	VDBLanguageContext* GetCompiledContext() override { return fCompiled ? fCompiled
			: fTestRoot->fRole == 2                                      ? this
																		 : nullptr; }
	void ShowPendingDebugger() override { ++fDebuggerShows; }
	int32_t fDebuggerShows = 0;
	int32_t fFormulas = 0;
	int16_t EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult) override;
	int16_t ExecuteMethod(calcblock& ioFrame, VCodeDescriptor* inDescriptor) override
	{
		fLastDescriptor.Set(inDescriptor);
		return fMethod ? fMethod(ioFrame) : 0;
	}
	ulmo::VRefPtr<VCodeDescriptor> fLastDescriptor;
	std::function<int16_t(calcblock&)> fMethod;

	static std::string Name(const uint8_t* inPascal) { return std::string(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]); }
	bool HasVariable(const std::string& inName) const { return fVariables.count(inName) != 0; }
	int32_t GetLong(const std::string& inName) const;

	std::map<std::string, std::unique_ptr<LanguageValue, void (*)(LanguageValue*)>> fVariables;
	std::vector<std::string> fMarked;
	int32_t fAbortBegins = 0;
	int32_t fAbortEnds = 0;
	VDBLanguageContext* fInterpreted = nullptr;
	VDBLanguageContext* fCompiled = nullptr;
	std::function<int16_t(calcblock&)> fFormula;
	std::function<void(LanguageValue&)> fFormulaValue; // the result a formula answers

protected:
	~TestContext() override = default;

private:
	TestRoot* fTestRoot;
};

// A database whose project methods are a table of results, recording each run.
class TestDatabase : public VQzDatabase {
public:
	TestDatabase()
		: VQzDatabase(nullptr)
	{}
	ulmo::sWORD ExecuteProjectMethodByName(VDBLanguageContext* inContext, const ulmo::VString& inName) override;

	std::map<std::string, ulmo::sWORD> fMethods;
	std::vector<std::string> fRuns;
	std::vector<uint8_t> fCatchDuringRun;
};

// The host database, two components and their roots; contexts made as the opening code would.
struct ContextHarness {
	ContextHarness();
	~ContextHarness();

	// A host context of a new process (one reference), components attached.
	VDBLanguageContext* NewProcess();

	TestDatabase fHost;
	TestDatabase fComponents[2];
	TestRoot* fHostRoot;
	TestRoot* fComponentRoots[2];
	ulmo::VRefPtr<VDBBaseContext> fBase;
};

// A process's host context as the task layer holds it: detached and released at its end.
struct Process {
	explicit Process(VDBLanguageContext* inContext)
		: fContext(inContext)
	{}
	~Process()
	{
		if (fContext) {
			fContext->DetachComponentContexts();
			fContext->Release();
		}
	}
	Process(const Process&) = delete;
	Process& operator=(const Process&) = delete;
	VDBLanguageContext* operator->() const { return fContext; }
	VDBLanguageContext* Get() const { return fContext; }
	VDBLanguageContext* fContext;
};

// A command table of three commands; each run is counted by number.
extern int32_t gCommandRuns[4];
void InstallTestCommands();
