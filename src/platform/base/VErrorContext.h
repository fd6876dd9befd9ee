#pragma once

// Error contexts: the stack of error objects that failing operations push, and the task's
// stack of installed contexts. StErrorContextInstaller installs a fresh context for a scope;
// at its end the errors collected are handed to the enclosing context or dropped.

#include "platform/base/VErrorBase.h"
#include "platform/base/VServiceSlot.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <vector>

namespace ulmo {

using VErrorStack = std::vector<VRefPtr<VErrorBase>>;

// A context holds a bounded number of errors: past the bound it keeps the first ones (the
// cause) and the newest ones, and counts those dropped between them, so that a loop that
// fails on every turn cannot fill the memory.
class VErrorContext : public IRefCountable {
public:
	// Errors kept at most, and how many of them are the first ones pushed.
	static constexpr size_t kMaxKeptErrors = 256;
	static constexpr size_t kKeptFirstErrors = 64;

	explicit VErrorContext(bool inKeepingErrors = true, bool inSilent = false)
		: fKeepingErrors(inKeepingErrors)
		, fSilent(inSilent)
	{}
	// A copy shares the error objects (they are not changed once pushed).
	VErrorContext(const VErrorContext& inOther);
	VErrorContext& operator=(const VErrorContext&) = delete;

	// Retains and pushes the error, unless its code is filtered. Answers the error's code
	// (VE_OK for a null or filtered error). Past the bound an older error after the first
	// ones is dropped and counted.
	VError PushError(VErrorBase* inError);
	// Pushes every error of another context, oldest first, filters applying; its dropped
	// errors count as dropped here.
	void PushErrorsFrom(const VErrorContext& inOther);

	bool IsEmpty() const { return fStack.empty(); }
	// The errors kept, and those pushed but dropped since the last flush.
	size_t GetErrorCount() const { return fStack.size(); }
	size_t GetDroppedErrorCount() const { return fDropped; }
	const VErrorStack& GetErrorStack() const { return fStack; }
	// The newest error, or null.
	VErrorBase* GetLast() const { return fStack.empty() ? nullptr : fStack.back().Get(); }
	VErrorBase* GetFirst() const { return fStack.empty() ? nullptr : fStack.front().Get(); }
	VError GetLastError() const { return fStack.empty() ? VE_OK : fStack.back()->GetError(); }
	bool Find(VError inError) const;
	// Drops every error.
	void Flush()
	{
		fStack.clear();
		fDropped = 0;
	}

	// Whether the installer hands the errors to the enclosing context at the end of its scope.
	bool IsKeepingErrors() const { return fKeepingErrors; }
	void SetKeepingErrors(bool inKeep) { fKeepingErrors = inKeep; }
	// A silent context collects errors without anyone being told of them as they come.
	bool IsSilent() const { return fSilent; }
	void SetSilent(bool inSilent) { fSilent = inSilent; }

	// Codes that this context drops when they are pushed.
	void AddFilteredError(VError inError) { fFilteredErrors.push_back(inError); }
	bool IsFiltered(VError inError) const;

protected:
	~VErrorContext() override = default;

private:
	VErrorStack fStack;
	size_t fDropped = 0;
	std::vector<VError> fFilteredErrors;
	bool fKeepingErrors;
	bool fSilent;
};

// The error contexts of one task: a base context and those installed over it.
class VErrorTaskContext {
public:
	VErrorTaskContext() = default;
	~VErrorTaskContext();
	VErrorTaskContext(const VErrorTaskContext&) = delete;
	VErrorTaskContext& operator=(const VErrorTaskContext&) = delete;

	// The innermost installed context (the base one when none is installed).
	VErrorContext* GetContext();
	// Installs a context (retained) over the current one.
	void PushContext(VErrorContext* inContext);
	// Removes the innermost context, which must be inContext; when it keeps its errors they
	// go to the context that becomes current.
	void PopContext(VErrorContext* inContext);
	size_t GetContextDepth() const { return fContexts.size(); }
	// Whether the current context or one it is installed in is silent.
	bool IsSilent() const;

	VError PushError(VErrorBase* inError) { return GetContext()->PushError(inError); }
	VError GetLastError() { return GetContext()->GetLastError(); }
	void FlushErrors() { GetContext()->Flush(); }

	// The name that errors raised here report.
	void SetTaskName(const VString& inName) { fTaskName = inName; }
	const VString& GetTaskName() const { return fTaskName; }

	// The current task's error contexts: by default one per thread; the task layer installs
	// its own tasks' contexts in ErrorTaskContextProviderSlot.
	static VErrorTaskContext* GetCurrent();

	// Whether the current task's innermost context holds no error, answered mostly without
	// finding the task's contexts: a count of error events moves whenever an error is pushed on
	// any context, a context is installed or removed, or a thread starts running another
	// task's code (NoteTaskSwitch); while it stands still since this thread last found its
	// innermost context empty, under the same provider, it still is.
	static bool IsCurrentContextEmpty();
	// Called by the task layer when the task a thread runs changes.
	static void NoteTaskSwitch() { NoteErrorEvent(); }
	static void NoteErrorEvent() { sErrorEvents.fetch_add(1, std::memory_order_acq_rel); }

private:
	VRefPtr<VErrorContext> fBase;
	std::vector<VRefPtr<VErrorContext>> fContexts;
	VString fTaskName;

	static std::atomic<uint64_t> sErrorEvents;
};

// Whose error contexts the current code runs under. When its answer for a thread changes (the
// thread runs another task), VErrorTaskContext::NoteTaskSwitch is called.
class IErrorTaskContextProvider {
public:
	virtual VErrorTaskContext* GetCurrentErrorTaskContext() = 0;

protected:
	~IErrorTaskContextProvider() = default;
};

// One context per thread: the provider of a program that runs no tasks of its own.
class VThreadErrorTaskContexts final : public IErrorTaskContextProvider {
public:
	VErrorTaskContext* GetCurrentErrorTaskContext() override;
};

// Made once and never destroyed: errors are pushed until the program's last thread ends.
VServiceSlot<IErrorTaskContextProvider>& ErrorTaskContextProviderSlot();

// Installs a context for the scope of the object. With inKeepingErrors false the errors
// pushed meanwhile are dropped at the end; otherwise they go to the enclosing context.
class StErrorContextInstaller {
public:
	explicit StErrorContextInstaller(bool inKeepingErrors = true, bool inSilentContext = false);
	// A context that drops the listed codes as they are pushed and keeps (or not) the others.
	StErrorContextInstaller(std::initializer_list<VError> inFilteredErrors, bool inKeepingErrors = true);
	// "fErrors{ false }" would otherwise take the list above (error 0 filtered, errors kept).
	StErrorContextInstaller(std::initializer_list<bool>) = delete;
	// Installs an existing context, which keeps what was pushed in it after the scope too.
	explicit StErrorContextInstaller(VErrorContext* inContext);
	~StErrorContextInstaller();
	StErrorContextInstaller(const StErrorContextInstaller&) = delete;
	StErrorContextInstaller& operator=(const StErrorContextInstaller&) = delete;

	VErrorContext* GetContext() const { return fContext.Get(); }
	VError GetLastError() const { return fContext->GetLastError(); }
	void Flush() { fContext->Flush(); }

private:
	VErrorTaskContext* fTaskContext;
	VRefPtr<VErrorContext> fContext;
};

// Raisers: build an error, push it on the current task's context and answer its code.
// Takes over the caller's reference (null pushes nothing and answers VE_OK).
VError vThrowError(VErrorBase* inError);
VError vThrowError(VError inError, const std::source_location& inLocation = std::source_location::current());
// With parameters "p1", "p2", "p3" (empty ones are left out).
VError vThrowError(VError inError, const VString& inParam1, const VString& inParam2 = VString(), const VString& inParam3 = VString(), const std::source_location& inLocation = std::source_location::current());
// With a copy of the parameters.
VError vThrowError(VError inError, const VValueBag& inParameters, const std::source_location& inLocation = std::source_location::current());
// An error whose description is the given text rather than the component's message.
VError vThrowUserGeneratedError(VError inError, const VString& inDescription, const std::source_location& inLocation = std::source_location::current());
// The current task's newest error code (VE_OK when none), and dropping its errors.
VError vGetLastError();
void vFlushErrors();

} // namespace ulmo
