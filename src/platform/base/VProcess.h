#pragma once

// The running program as the toolkit sees it: its executable, its product name and
// folders, and the main task's run loop that ends when quitting is asked for.

#include "platform/base/ILogger.h"
#include "platform/base/VFileOptions.h"
#include "platform/base/VString.h"

#include <atomic>
#include <mutex>

namespace ulmo {

class VFile;
class VFolder;

// The share/ folder of the source tree the program was built from ("" when unknown): the
// last place the resources are looked for. Defined in one file only, so that the other
// objects do not depend on where the tree is.
const char* GetSourceShareFolder();

class VProcess {
public:
	VProcess();
	virtual ~VProcess();
	VProcess(const VProcess&) = delete;
	VProcess& operator=(const VProcess&) = delete;

	// The process object made last and still alive; null when there is none.
	static VProcess* Get();

	virtual bool Init() { return true; }
	// The main task's loop: executes the main task's messages and gives the cooperative
	// tasks their turns until quitting is asked for, then calls DoQuit. Answers the exit
	// status. Main task only (answers -1 elsewhere).
	sLONG Run();
	// Any task: ends the run loop after its current pass.
	void QuitAsynchronously();
	bool IsQuitting() const { return fQuitting.load(); }

	void SetExitStatus(sLONG inStatus) { fExitStatus.store(inStatus); }
	sLONG GetExitStatus() const { return fExitStatus.load(); }
	sLONG GetSystemID() const;

	// The logger of the process (retained), null when none was set.
	VRefPtr<ILogger> GetLogger() const;
	void SetLogger(ILogger* inLogger);

	static void GetExecutableFilePath(VString& outPath);
	static void GetExecutableFolderPath(VString& outPath);

	// The executable's name until set.
	void SetProductName(const VString& inName) { fProductName = inName; }
	void GetProductName(VString& outName) const;
	VString GetProductName() const;
	// Name of the product's own sub-folder in the system folders (the product name until set;
	// one path step: separators in it are replaced).
	void SetProductFolderName(const VString& inName) { fProductFolderName = inName; }
	void GetProductFolderName(VString& outName) const;

	// Folder of the read-only data the program ships: $QZ_SHARE_DIR when set, else "share"
	// beside or above the executable, else the source tree's. Found once and kept while
	// $QZ_SHARE_DIR stays the same.
	static void GetResourcesFolderPath(VString& outPath);
	// Drops the kept folder: the next call looks again (a "share" folder made or removed).
	static void ForgetResourcesFolderPath();

	// The program's folders by kind: 'EXEC' (and 'BNDL') the executable's, 'NCMP' its "Native
	// Components", 'RSRC' the resources with 'DTDs', 'XSDs', 'XSLs' and 'PLST' below it
	// (docs/folders.md). Null for another kind; applications add their own kinds.
	virtual VFolder* RetainFolder(OsType inKind) const;
	// A file of the folder of kind inFolderKind. When inOverrideKind names a folder that holds
	// a file of that name, that one is answered instead (a user's copy of a resource). The
	// file need not exist; null when the folder kind is unknown or the name leaves the folder.
	VFile* RetainFile(OsType inFolderKind, const VString& inName, OsType inOverrideKind = 0) const;
	// The product's sub-folder of a system folder, made when inCreate and missing; null when
	// the kind is unknown or the folder could not be made.
	VFolder* RetainProductSystemFolder(ESystemFolderKind inKind, bool inCreate) const;

protected:
	// One pass of the loop when the main task has no message: gives the fibers a turn and
	// sleeps until a message comes or a tick has passed.
	virtual void DoIdle();
	// Called once the loop has ended.
	virtual void DoQuit() {}

private:
	std::atomic<bool> fQuitting{ false };
	std::atomic<sLONG> fExitStatus{ 0 };
	VString fProductName;
	VString fProductFolderName;
	mutable std::mutex fLoggerMutex;
	VRefPtr<ILogger> fLogger;
};

} // namespace ulmo
