#pragma once

// What the processes of one database share for running its code: the registry of every
// language context, the interprocess objects and a lock. The outermost root (host
// application, wrapper side) holds the registry. Concrete kinds make contexts of their own kind.

#include "language/context/LanguageServices.h"
#include "platform/base/VCriticalSection.h"
#include "runtime/tasks/VQzSemaphore.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <atomic>
#include <cstdint>
#include <map>

class VDBBaseContext;
class VDBLanguageContext;
class VQzDatabase;

namespace ulmo {
class VIntlMgr;
}

class VDBLanguageRoot : public ulmo::IRefCountable {
public:
	VDBLanguageRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot, bool inUnicodeMode);
	VDBLanguageRoot(const VDBLanguageRoot&) = delete;
	VDBLanguageRoot& operator=(const VDBLanguageRoot&) = delete;

	// --- Kinds
	virtual VDBLanguageRoot* GetInterpretedRoot() { return nullptr; }
	virtual VDBLanguageRoot* GetCompiledRoot() { return nullptr; }
	virtual VDBLanguageRoot* GetReservedRoot() { return nullptr; }
	// The debugger of the database's interpreted code; null without one.
	virtual void* GetDebugger() { return nullptr; }
	virtual void SetRealComparisonPrecision(double inPrecision) = 0;
	virtual double GetRealComparisonPrecision() const = 0;
	virtual bool LinkComponents() { return true; }
	// A context of the root's kind (one reference), null when it cannot be made.
	virtual VDBLanguageContext* NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) = 0;

	// --- Links
	VQzDatabase* GetDatabase() const { return fDatabase; }
	VDBLanguageRoot* GetHostRoot() const { return fHostRoot; }
	VDBLanguageRoot* GetWrapperRoot() const { return fWrapperRoot; }
	// Set once by the wrapping root's constructor.
	void SetWrapperRoot(VDBLanguageRoot* inWrapper) { fWrapperRoot = inWrapper; }
	// Wrapper, then host, then the host's wrapper: the root holding the registry.
	static VDBLanguageRoot* GetOutermostRoot(VDBLanguageRoot* inRoot);
	bool IsRemote() const;

	uint32_t GetRootSerial() const { return fRootSerial; }
	bool IsUnicodeMode() const { return fUnicodeMode; }
	uint8_t GetRangeChecking() const { return fRangeChecking; }
	// Sets the byte on the outermost root and on every registered context.
	void SetRangeChecking(uint8_t inRangeChecking);

	const ulmo::VString& GetAboutMethodName() const { return fAboutMethodName; }
	void SetAboutMethodName(const ulmo::VString& inName) { fAboutMethodName = inName; }
	uint32_t GetFormulaCacheSize() const { return fFormulaCacheSize; }
	void SetFormulaCacheSize(uint32_t inSize) { fFormulaCacheSize = inSize; }
	// Whether thrown errors reach the process (on from the start).
	bool IsThrowEnabled() const { return fThrowEnabled.load(); }
	void SetThrowEnabled(bool inEnabled) { fThrowEnabled.store(inEnabled); }
	// Gives every registered context the assertion setting, under the registry's lock.
	void SetAssertionsOfEveryContext(bool inEnabled);

	// --- Database-wide objects (outermost root), made on first use by any process: a
	// losing copy of a race is released. Borrowed results.
	// Interprocess named sets and selections; null when missing and not asked to make.
	VNamedSetList* GetNamedSetList(bool inCreate);
	VNamedSelectionList* GetNamedSelectionList(bool inCreate);
	// Shared by the cooperative processes; a preemptive process has its own (see the context).
	VQzFileManager* GetFileManager();
	// The XML documents' manager (the xml area's), made by inMake when there is none yet.
	ulmo::IRefCountable* GetXMLManager(ProcessObjectMaker inMake);
	VTreeCommands* GetTreeCommands();
	// The registry when it was made; null otherwise (and once the outermost root lets it go).
	VTreeCommands* FindTreeCommands();
	// On the root given; the opening code hands every database the host database's object.
	void SetTreeCommands(VTreeCommands* inCommands);
	// Made by the execution-mode roots at construction; inner roots use their wrapper's.
	void CreateSemaphoreList();
	VQzSemaphoreList* GetSemaphoreList();
	// The debug log, while it is on (outermost root). One reference, or null.
	VDebugLogger* RetainDebugLogger();
	// Whether RetainDebugLogger would answer one, without taking it: while no root's log is on,
	// as almost always, one read answers.
	bool IsDebugLogOn() { return sDebugLogsOn.load(std::memory_order_acquire) != 0 && IsOutermostDebugLogOn(); }
	// Whether any root's debug log is on: false, and no root's IsDebugLogOn answers true.
	static bool AnyDebugLogOn() { return sDebugLogsOn.load(std::memory_order_acquire) != 0; }
	void SetDebugLogger(VDebugLogger* inLogger);

	// --- Contexts
	// A new context (one reference for the caller) of this root's kind. A host application's
	// context gets a clone of inIntlManager and its collator; null when the new process
	// ends up without either.
	VDBLanguageContext* CreateLanguageContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext, ulmo::VIntlMgr* inIntlManager);

	// The registry, kept on the outermost root. Called by the context's constructor and destructor.
	void RegisterContext(VDBLanguageContext* inContext, uint32_t* outID);
	void UnregisterContext(VDBLanguageContext* inContext);
	// The context of an owner id as the caller may see it (borrowed): by root serial, the
	// oldest registered context of the owner's database root. Preemptive callers reach only
	// their own process; cooperative callers never reach a preemptive process.
	VDBLanguageContext* FindContextById(const VDBLanguageContext* inCaller, uint32_t inOwnerID, bool inByRootSerial);
	size_t CountRegisteredContexts();
	// Guards the registry and the range-checking byte (the outermost root's is used).
	ulmo::VCriticalSection& GetLock() const { return fLock; }

protected:
	virtual ~VDBLanguageRoot();

private:
	bool IsOutermostDebugLogOn();
	// Roots whose debug log is on.
	static inline std::atomic<int32_t> sDebugLogsOn{ 0 };

	VDBLanguageContext* FindContextByIdLocked(uint32_t inOwnerID, bool inByRootSerial) const;

	VQzDatabase* fDatabase;
	VDBLanguageRoot* fHostRoot;
	VDBLanguageRoot* fWrapperRoot = nullptr;
	// Registry (outermost root). The second map is keyed by the full root serial: the ten
	// bits an id carries are not enough to tell roots apart after 1,024 opens.
	std::atomic<VNamedSetList*> fNamedSets{ nullptr };
	std::atomic<VNamedSelectionList*> fNamedSelections{ nullptr };
	std::atomic<VQzSemaphoreList*> fSemaphores{ nullptr };
	std::atomic<VQzFileManager*> fFileManager{ nullptr };
	std::atomic<ulmo::IRefCountable*> fXMLManager{ nullptr };
	std::atomic<VTreeCommands*> fTreeCommands{ nullptr };
	ulmo::VRefPtr<VDebugLogger> fDebugLogger; // under fLock
	std::atomic<bool> fDebugLogOn{ false };
	std::map<uint32_t, VDBLanguageContext*> fContextsByID;
	std::multimap<uint32_t, VDBLanguageContext*> fContextsByRootSerial;
	ulmo::VString fAboutMethodName;
	uint32_t fFormulaCacheSize = 0;
	std::atomic<bool> fThrowEnabled{ true };
	uint32_t fRootSerial;
	bool fUnicodeMode;
	uint8_t fRangeChecking;
	mutable ulmo::VCriticalSection fLock;
};
