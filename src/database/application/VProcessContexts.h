#pragma once

// The database object's side of a language process: the database context (option 0x04)
// and the language context (option 0x08) made for the process over the open database, and
// closed in order when it ends; the abort state of that context for the process's control.
// Installing them installs the database's side of the bridges' calls too.

#include "runtime/tasks/ProcessSeams.h"

class VDBBaseContext;

// The database context of a process over the database (one reference): engine-backed, over an
// engine context of its own, when the database has its data file open; the plain context of a
// database without records otherwise. Null when the engine context cannot be made.
VDBBaseContext* NewProcessBaseContext(VQzDatabase* inDatabase, VQzTask* inProcess);

class VProcessContexts : public IProcessContexts, public IProcessLanguageControl {
public:
	static VProcessContexts& Get();
	static void Install();

	bool IsAborting(VDBLanguageContext* inContext) override;
	const bool* GetAbortFlag(VDBLanguageContext* inContext) override;
	void StartAborting(VDBLanguageContext* inContext) override;
	void BeginServingCalls(VDBLanguageContext* inContext) override;
	void EndServingCalls(VDBLanguageContext* inContext) override;

	bool NewBaseContext(VQzDatabase* inDatabase, VQzTask* inProcess) override;
	bool AttachToMainProcess(VQzDatabase* inDatabase, VQzTask* inProcess) override;
	void CleanUpTopLevel(VQzTask* inProcess) override;
	void CloseContexts(VQzTask* inProcess) override;
	void FlushEngineContext(VQzTask* inProcess) override;
};
