#pragma once

// What the database asks of its processes' language contexts: a context's database and
// database context, the context of another database in the same process, a method run in a
// context, the form its dates take in the records' transfers, the arrays and variables of the
// commands' arguments, and the context's life with its process. The language installs it when
// the library loads; without a language there is no context to ask, and each answer is that
// of none.

#include "database/access/TransferArray.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>
#include <memory>
#include <utility>

class VDBBaseContext;
class VDBLanguageContext;
class VDBLanguageRoot;
class VDBQzTableProxy;
class VDataSource;
class VMethodInfo_resource;
class VNamedSelectionList;
class VNamedSetList;
class VQzDatabase;
struct LanguageValue;

namespace ulmo {
class VErrorContext;
class VString;
class VTask;
}

class IDatabaseLanguage {
public:
	// The context running code in the current task; null between runs.
	virtual VDBLanguageContext* GetTaskContext() = 0;
	// The context that holds the process's state for inContext (its wrapper, its host).
	virtual VDBLanguageContext* GetEffectiveContext(VDBLanguageContext* inContext) = 0;
	virtual VQzDatabase* GetDatabase(VDBLanguageContext* inContext) = 0;
	virtual VDBBaseContext* GetBaseContext(VDBLanguageContext* inContext) = 0;
	// The context of the same process that runs the code of inDatabase (the host's, a
	// component's); null when the process has none.
	virtual VDBLanguageContext* FindContextForDatabase(VDBLanguageContext* inContext, const VQzDatabase* inDatabase) = 0;
	// Runs the method in the context: its parameters in ioCells[1..inCount], its result into
	// ioCells[0]; inTable the default table (null: the context's own), inTableNumber the table
	// a trigger runs for (0 otherwise). 0, or the language error of the run.
	[[nodiscard]] virtual int16_t ExecuteMethod(VDBLanguageContext* inContext, VMethodInfo_resource* inMethod, int32_t inCount, LanguageValue** ioCells, VDBQzTableProxy* inTable, int16_t inTableNumber) = 0;
	// Copies the value of the variable of that scope and Pascal name into an empty cell; 0, or
	// the error of a variable that cannot be read.
	virtual int32_t CopyVariableValue(VDBLanguageContext* inContext, uint8_t inScope, const uint8_t* inName, LanguageValue& outValue) = 0;
	// 1, or 2 when dates go to JSON as dates; 0 for the older form.
	virtual int32_t GetDateConversionMode(VDBLanguageContext* inContext) = 0;
	// Times go to JSON in milliseconds rather than seconds.
	virtual bool WritesMillisecondTimesInJSON(VDBLanguageContext* inContext) = 0;
	// The context runs on a client: the server keeps its process's sets and selections.
	virtual bool IsRemote(VDBLanguageContext* inContext) = 0;
	// The named sets and selections of the context's process, or of all processes of its
	// database (inInterprocess); made on first use when inCreate, null otherwise.
	virtual VNamedSetList* GetNamedSetList(VDBLanguageContext* inContext, bool inInterprocess, bool inCreate) = 0;
	virtual VNamedSelectionList* GetNamedSelectionList(VDBLanguageContext* inContext, bool inInterprocess, bool inCreate) = 0;
	// The context's code runs in Unicode mode (its texts are Unicode texts).
	virtual bool IsUnicodeMode(VDBLanguageContext* inContext) = 0;
	// The number of the language error the context's code raised last (0: none).
	virtual int16_t GetLanguageErrorCode(VDBLanguageContext* inContext) = 0;
	// The errors the context's code raised last, with their texts; null when none was kept.
	virtual ulmo::VErrorContext* GetLastErrors(VDBLanguageContext* inContext) = 0;
	// The flags its data sources take their modes from (the JSON conversions read them).
	virtual uint32_t GetDataSourceModeFlags(VDBLanguageContext* inContext) = 0;

	// --- The data sources of the commands' arguments (variables, arrays, fields)
	// A data source the database keeps (a query's count variable): one reference more or less.
	virtual void RetainDataSource(VDataSource* inSource) = 0;
	virtual void ReleaseDataSource(VDataSource* inSource) = 0;
	// An array over the source; null without a language.
	virtual std::unique_ptr<ITransferArray> OpenArray(VDataSource* inSource) = 0;
	// The kind of the source's value and, for a fixed-length text, its declared length.
	virtual uint8_t GetDataSourceKind(VDataSource* inSource, int16_t* outLength) = 0;
	// The source's value copied into an empty cell; 0, or the source's negative result.
	virtual int32_t ReadDataSource(VDataSource* inSource, LanguageValue& outValue) = 0;
	// The cell's contents handed over to the source (the cell emptied whatever the outcome),
	// written as a change even when equal; 0, or the source's negative result.
	virtual int32_t WriteDataSource(VDataSource* inSource, LanguageValue& ioValue) = 0;
	// A long integer written as the source writes its own values (a count into a variable).
	virtual int32_t WriteDataSourceLong(VDataSource* inSource, int32_t inValue) = 0;

	// --- The databases' code
	// The root of a database's code (one reference for the caller), compiled or interpreted, a
	// child of the host's root for a component; null when it cannot be made.
	virtual VDBLanguageRoot* NewLanguageRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot, bool inCompiled) = 0;
	virtual void ReleaseLanguageRoot(VDBLanguageRoot* inRoot) = 0;
	// The components' code linked to the root's; false when it cannot be.
	virtual bool LinkComponents(VDBLanguageRoot* inRoot) = 0;
	// A new context of the root (one reference) for the process of the base context: inside
	// the host's context for a component, with the program's international settings otherwise.
	virtual VDBLanguageContext* NewLanguageContext(VDBLanguageRoot* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) = 0;
	// Runs database method inNumber of inDatabase (its code inCode) in the context of that
	// database in the process of inContext, parameters in inCells[1..inCount]: the method's
	// result in the low 16 bits, the language error the context ended with in the high ones;
	// 0 when the process has no context for the database.
	virtual int32_t ExecuteDatabaseMethod(VDBLanguageContext* inContext, VQzDatabase* inDatabase, int16_t inNumber, int32_t inCode, int32_t inCount, LanguageValue** inCells) = 0;
	// Runs the project method of that name without parameters: 0, or the language error.
	[[nodiscard]] virtual int16_t ExecuteMethodByName(VDBLanguageContext* inContext, const ulmo::VString& inName) = 0;
	// Runs the process's error method (none installed: nothing) for the error inCode through
	// inDatabase's ExecuteProjectMethodByName, its variables set, the method never re-entered;
	// a failure of the method is reported at once.
	virtual void RunErrorMethod(VDBLanguageContext* inContext, VQzDatabase* inDatabase, int16_t inCode) = 0;
	// The process has an error method installed.
	virtual bool HasErrorMethod(VDBLanguageContext* inContext) = 0;

	// --- The context's life with its process
	virtual bool IsAborting(VDBLanguageContext* inContext) = 0;
	// The flag IsAborting reads (the effective context's).
	virtual const bool* GetAbortFlag(VDBLanguageContext* inContext) = 0;
	// Starts the abort with the abort code, unless an error is pending already.
	virtual void BeginAbort(VDBLanguageContext* inContext) = 0;
	// Around a batch of calls served: the task keeps the context from one run to the next.
	virtual void KeepTaskContext(VDBLanguageContext* inContext) = 0;
	virtual void EndKeepTaskContext(VDBLanguageContext* inContext) = 0;
	// The task that answers for the errors the context's code raises.
	virtual void SetTask(VDBLanguageContext* inContext, ulmo::VTask* inTask) = 0;
	// The process's top-level run has ended.
	virtual void EndTopLevelExecution(VDBLanguageContext* inContext) = 0;
	// Gives up the process's reference.
	virtual void ReleaseContext(VDBLanguageContext* inContext) = 0;

protected:
	~IDatabaseLanguage() = default;
};

class VNoDatabaseLanguage : public IDatabaseLanguage {
public:
	VDBLanguageContext* GetTaskContext() override { return nullptr; }
	VDBLanguageContext* GetEffectiveContext(VDBLanguageContext* inContext) override { return inContext; }
	VQzDatabase* GetDatabase(VDBLanguageContext*) override { return nullptr; }
	VDBBaseContext* GetBaseContext(VDBLanguageContext*) override { return nullptr; }
	VDBLanguageContext* FindContextForDatabase(VDBLanguageContext*, const VQzDatabase*) override { return nullptr; }
	// No language runs it: unavailable.
	int16_t ExecuteMethod(VDBLanguageContext*, VMethodInfo_resource*, int32_t, LanguageValue**, VDBQzTableProxy*, int16_t) override;
	int32_t CopyVariableValue(VDBLanguageContext*, uint8_t, const uint8_t*, LanguageValue&) override;
	int32_t GetDateConversionMode(VDBLanguageContext*) override { return 0; }
	bool WritesMillisecondTimesInJSON(VDBLanguageContext*) override { return false; }
	bool IsRemote(VDBLanguageContext*) override { return false; }
	VNamedSetList* GetNamedSetList(VDBLanguageContext*, bool, bool) override { return nullptr; }
	VNamedSelectionList* GetNamedSelectionList(VDBLanguageContext*, bool, bool) override { return nullptr; }
	bool IsUnicodeMode(VDBLanguageContext*) override { return false; }
	int16_t GetLanguageErrorCode(VDBLanguageContext*) override { return 0; }
	ulmo::VErrorContext* GetLastErrors(VDBLanguageContext*) override { return nullptr; }
	uint32_t GetDataSourceModeFlags(VDBLanguageContext*) override { return 0; }
	// Without a language there is no data source to keep, read or write.
	void RetainDataSource(VDataSource*) override {}
	void ReleaseDataSource(VDataSource*) override {}
	std::unique_ptr<ITransferArray> OpenArray(VDataSource*) override { return nullptr; }
	uint8_t GetDataSourceKind(VDataSource*, int16_t* outLength) override;
	int32_t ReadDataSource(VDataSource*, LanguageValue&) override;
	int32_t WriteDataSource(VDataSource*, LanguageValue&) override;
	int32_t WriteDataSourceLong(VDataSource*, int32_t) override;
	VDBLanguageRoot* NewLanguageRoot(VQzDatabase*, VDBLanguageRoot*, bool) override { return nullptr; }
	void ReleaseLanguageRoot(VDBLanguageRoot*) override {}
	bool LinkComponents(VDBLanguageRoot*) override { return false; }
	VDBLanguageContext* NewLanguageContext(VDBLanguageRoot*, VDBBaseContext*, VDBLanguageContext*) override { return nullptr; }
	int32_t ExecuteDatabaseMethod(VDBLanguageContext*, VQzDatabase*, int16_t, int32_t, int32_t, LanguageValue**) override { return 0; }
	// No language runs it: unavailable.
	int16_t ExecuteMethodByName(VDBLanguageContext*, const ulmo::VString&) override;
	void RunErrorMethod(VDBLanguageContext*, VQzDatabase*, int16_t) override {}
	bool HasErrorMethod(VDBLanguageContext*) override { return false; }
	bool IsAborting(VDBLanguageContext*) override { return false; }
	const bool* GetAbortFlag(VDBLanguageContext*) override;
	void BeginAbort(VDBLanguageContext*) override {}
	void KeepTaskContext(VDBLanguageContext*) override {}
	void EndKeepTaskContext(VDBLanguageContext*) override {}
	void SetTask(VDBLanguageContext*, ulmo::VTask*) override {}
	void EndTopLevelExecution(VDBLanguageContext*) override {}
	void ReleaseContext(VDBLanguageContext*) override {}
};

VServiceSlot<IDatabaseLanguage>& DatabaseLanguageSlot();

inline IDatabaseLanguage& GetDatabaseLanguage()
{
	return DatabaseLanguageSlot().Get();
}

// A reference the database holds on an object of the language (a root, a data source), given
// back through the language when it goes.
template <class T, void (IDatabaseLanguage::*Release)(T*)>
class VLanguageReference {
public:
	VLanguageReference() = default;
	// Takes over the caller's reference.
	explicit VLanguageReference(T* inObject)
		: fObject(inObject)
	{}
	VLanguageReference(VLanguageReference&& ioOther) noexcept
		: fObject(std::exchange(ioOther.fObject, nullptr))
	{}
	VLanguageReference& operator=(VLanguageReference&& ioOther) noexcept
	{
		std::swap(fObject, ioOther.fObject);
		return *this;
	}
	VLanguageReference(const VLanguageReference&) = delete;
	VLanguageReference& operator=(const VLanguageReference&) = delete;
	~VLanguageReference() { Reset(); }

	void Reset()
	{
		if (T* object = std::exchange(fObject, nullptr))
			(GetDatabaseLanguage().*Release)(object);
	}
	T* Get() const { return fObject; }

private:
	T* fObject = nullptr;
};

// The reference a database object holds on its language root.
using VOwnedLanguageRoot = VLanguageReference<VDBLanguageRoot, &IDatabaseLanguage::ReleaseLanguageRoot>;

// One reference to a data source, taken and given back through the language.
class VHeldDataSource : public VLanguageReference<VDataSource, &IDatabaseLanguage::ReleaseDataSource> {
public:
	VHeldDataSource() = default;
	explicit VHeldDataSource(VDataSource* inSource)
		: VLanguageReference(Retained(inSource))
	{}

private:
	static VDataSource* Retained(VDataSource* inSource)
	{
		if (inSource)
			GetDatabaseLanguage().RetainDataSource(inSource);
		return inSource;
	}
};
