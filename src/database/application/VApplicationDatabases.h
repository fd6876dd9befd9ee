#pragma once

// What the open application's databases serve to the runtime services and to the method
// runner: the database of a context, the host and its components, their project methods
// and the runs of those methods in the current process. The application's start-up
// installs the one instance. Named formats are the database's named filters. What the
// structure file will hold (the separators setting, the database's own string lists,
// database methods) is not read yet: those answer as VNoOpenDatabase and VNoMethodDatabases do.

#include "values/LanguageValueHooks.h"
#include "runtime/RuntimeHooks.h"

class VApplicationDatabases : public VNoOpenDatabase, public VNoMethodDatabases {
public:
	// The program's instance.
	static VApplicationDatabases& Get();
	// Installs it for the runtime services and the method runner.
	static void Install();

	// IRuntimeDatabases: the context's database; the host database for a null context.
	VQzDatabase* GetContextDatabase(VDBLanguageContext* inContext) override;
	// The database's named filters ('STQz' 0): whether it has any, and the text of one.
	bool HasNamedFormats(VQzDatabase* inDatabase) override;
	bool GetNamedFormat(VQzDatabase* inDatabase, const ulmo::VString& inName, ulmo::VString& outFormat) override;
	// The database's "period_and_commas_in_numerics" setting.
	bool UsesSystemSeparators(VQzDatabase* inDatabase) override;
	// A string of the database's own localization.
	bool GetDatabaseListString(VQzDatabase* inDatabase, ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outText) override;

	// ILanguageMethodDatabases
	// The host database of the application's run.
	VQzDatabase* GetHostDatabase() override;
	ulmo::IRefCountable* FindMethodInfoByName(VQzDatabase* inDatabase, const ulmo::VString& inName) override;
	int32_t CountComponents(VQzDatabase* inDatabase) override;
	VQzDatabase* GetComponent(VQzDatabase* inDatabase, int32_t inIndex) override;
	// A component's name; empty for the host.
	void GetDatabaseName(VQzDatabase* inDatabase, ulmo::VString& outName) override;
	// The host's component of that name.
	VQzDatabase* FindOpenDatabaseByName(const ulmo::VString& inName) override;
	// The context of the process that runs in the current task, for that database.
	VDBLanguageContext* GetDatabaseLanguageContext(VQzDatabase* inDatabase) override;
	// A slot of the database's method table that names code.
	bool HasDatabaseMethod(VQzDatabase* inDatabase, uint16_t inSlot) override;
	// Runs the slot's method; the language error of the run, if any.
	ulmo::ErrorOr<void> ExecuteDatabaseMethod(VQzDatabase* inDatabase, VDBLanguageContext* inContext, uint16_t inSlot, int32_t inCount, MemHandle ioCells) override;
	// A method found by FindMethodInfoByName, in the context's process.
	ulmo::ErrorOr<void> ExecuteMethodByRef(VDBLanguageContext* inContext, ulmo::IRefCountable* inMethod, int32_t inCount, MemHandle ioCells, int32_t inOptions) override;
};
