/*
 * Registers the running process object, drives the main task's loop, and finds the program's
 * folders from the executable's path. Run alternates between messages and DoIdle until
 * QuitAsynchronously sets fQuitting. Folder lookups build on one another: RetainFile asks
 * RetainFolder, which starts from the executable's folder or the cached resources folder. The
 * registered pointer, the logger and the resources cache each have their own mutex.
 */
#include "platform/base/VProcess.h"

#include "platform/base/IFiberScheduler.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VTask.h"
#include "platform/base/VTaskMgr.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace ulmo {

namespace fs = std::filesystem;

namespace {

std::mutex sProcessMutex;
VProcess* sProcess = nullptr;

// Answers an empty path when the link cannot be read: the error code overload reports the failure
// instead of throwing.
fs::path ExecutablePath()
{
	std::error_code ec;
	fs::path path = fs::read_symlink("/proc/self/exe", ec);
	return ec ? fs::path() : path;
}

} // namespace

VProcess::VProcess()
{
	std::lock_guard<std::mutex> lock(sProcessMutex);
	sProcess = this;
}

VProcess::~VProcess()
{
	std::lock_guard<std::mutex> lock(sProcessMutex);
	// An older process object that goes after a newer one was made leaves the newer one
	// registered.
	if (sProcess == this)
		sProcess = nullptr;
}

VProcess* VProcess::Get()
{
	std::lock_guard<std::mutex> lock(sProcessMutex);
	return sProcess;
}

sLONG VProcess::Run()
{
	VTask* main = VTask::GetCurrent();
	if (!main->IsMain())
		return -1;
	while (!fQuitting.load()) {
		main->ExecuteMessages(true);
		// A message just executed may have asked to quit; reading the flag again skips a needless
		// idle wait.
		if (!fQuitting.load())
			DoIdle();
	}
	// DoQuit runs before the status is read, so it can still change what Run answers.
	DoQuit();
	return GetExitStatus();
}

void VProcess::DoIdle()
{
	VTask* main = VTask::GetMain();
	VRefPtr<IFiberScheduler> scheduler(VTaskMgr::Get()->RetainFiberScheduler(), false);
	scheduler->YieldToOthers();
	// Cleared before the tests: a request made earlier is seen by them, and a wake that comes
	// later ends the wait. Clearing after them could lose a wake and sleep out the tick, 1000 / 60
	// = 16 ms in integer division.
	main->ClearWake();
	if (!main->IsAnyMessagePending() && !fQuitting.load())
		main->WaitForWake(1000 / 60);
}

void VProcess::QuitAsynchronously()
{
	fQuitting.store(true);
	VTask::GetMain()->Wake();
}

VRefPtr<ILogger> VProcess::GetLogger() const
{
	std::lock_guard<std::mutex> lock(fLoggerMutex);
	return fLogger;
}

void VProcess::SetLogger(ILogger* inLogger)
{
	// Locals are destroyed in reverse order, so this must stand before the lock guard: a logger
	// whose destructor asks for the process logger would otherwise block on the mutex held here.
	VRefPtr<ILogger> old; // released outside the lock
	std::lock_guard<std::mutex> lock(fLoggerMutex);
	old = std::move(fLogger);
	fLogger.Set(inLogger);
}

sLONG VProcess::GetSystemID() const { return sLONG(getpid()); }

void VProcess::GetExecutableFilePath(VString& outPath) { outPath = VString(ExecutablePath().string()); }

void VProcess::GetExecutableFolderPath(VString& outPath) { outPath = VString(ExecutablePath().parent_path().string()); }

void VProcess::GetProductName(VString& outName) const
{
	if (!fProductName.IsEmpty())
		outName = fProductName;
	else
		outName = VString(ExecutablePath().filename().string());
}

VString VProcess::GetProductName() const
{
	VString name;
	GetProductName(name);
	return name;
}

void VProcess::GetProductFolderName(VString& outName) const
{
	if (!fProductFolderName.IsEmpty())
		outName = fProductFolderName;
	else
		GetProductName(outName);
}

namespace {

// The folder as found, with the $QZ_SHARE_DIR it was found for: looked for again only when
// that variable changes or the cache is dropped.
struct ResourcesFolderCache {
	std::mutex fMutex;
	bool fKnown = false;
	std::string fEnvironment;
	VString fPath;
};

ResourcesFolderCache& ResourcesCache()
{
	static ResourcesFolderCache sCache;
	return sCache;
}

// Empty when $QZ_SHARE_DIR is set to something that is not a folder (yet).
VString FindResourcesFolder(const char* inEnvironment, bool& outLasting)
{
	std::error_code ec;
	outLasting = true;
	if (inEnvironment && *inEnvironment) {
		if (fs::is_directory(inEnvironment, ec))
			return VString(inEnvironment);
		// The folder it names may be made later: not kept.
		outLasting = false;
	}
	fs::path exe = ExecutablePath().parent_path();
	for (const fs::path& candidate : { exe / "share", exe.parent_path() / "share", exe.parent_path() / "share" / "qz" }) {
		// With an unknown executable the candidates would be relative and looked up from the
		// working directory, so they are passed over.
		if (!exe.empty() && fs::is_directory(candidate, ec))
			return VString(candidate.string());
	}
	return VString(GetSourceShareFolder());
}

} // namespace

void VProcess::GetResourcesFolderPath(VString& outPath)
{
	const char* env = getenv("QZ_SHARE_DIR");
	const std::string environment = env ? env : "";
	ResourcesFolderCache& cache = ResourcesCache();
	std::lock_guard<std::mutex> lock(cache.fMutex);
	if (cache.fKnown && cache.fEnvironment == environment) {
		outPath = cache.fPath;
		return;
	}
	bool lasting = true;
	outPath = FindResourcesFolder(env, lasting);
	// A fallback found while the variable names no folder is handed out but not marked known, so
	// the next call searches again.
	cache.fKnown = lasting;
	cache.fEnvironment = environment;
	cache.fPath = outPath;
}

void VProcess::ForgetResourcesFolderPath()
{
	ResourcesFolderCache& cache = ResourcesCache();
	std::lock_guard<std::mutex> lock(cache.fMutex);
	cache.fKnown = false;
}

const char* GetSourceShareFolder()
{
#ifdef QZ_SOURCE_SHARE_DIR
	return QZ_SOURCE_SHARE_DIR;
#else
	return "";
#endif
}

VFolder* VProcess::RetainFolder(OsType inKind) const
{
	// The folders below the executable's and the resources folder, by kind.
	static constexpr struct {
		OsType fKind;
		OsType fBase;
		const char* fName;
	} kSubFolders[] = {
		{ MakeOsType("NCMP"), MakeOsType("EXEC"), "Native Components/" },
		{ MakeOsType("DTDs"), MakeOsType("RSRC"), "DTD/" },
		{ MakeOsType("XSDs"), MakeOsType("RSRC"), "XSD/" },
		{ MakeOsType("XSLs"), MakeOsType("RSRC"), "XSL/" },
		{ MakeOsType("PLST"), MakeOsType("RSRC"), "Info/" },
	};
	for (const auto& sub : kSubFolders) {
		if (inKind != sub.fKind)
			continue;
		// The base comes through the virtual RetainFolder, so a subclass that moves 'RSRC' moves
		// these too. With resources in /opt/app/share, 'DTDs' gives /opt/app/share/DTD/. No base
		// kind is itself a sub-folder kind, so the table adds only one level.
		VRefPtr<VFolder> base(RetainFolder(sub.fBase), false);
		return base ? new VFolder(VFilePath(base->GetPath(), VString(sub.fName), FPS_POSIX)) : nullptr;
	}
	VString path;
	// The program is no bundle: its bundle folder is the executable's.
	if (inKind == MakeOsType("EXEC") || inKind == MakeOsType("BNDL"))
		GetExecutableFolderPath(path);
	else if (inKind == MakeOsType("RSRC"))
		GetResourcesFolderPath(path);
	if (path.IsEmpty())
		return nullptr;
	if (!path.EndsWith("/", true))
		path.AppendUniChar('/');
	return new VFolder(path, FPS_POSIX);
}

VFile* VProcess::RetainFile(OsType inFolderKind, const VString& inName, OsType inOverrideKind) const
{
	auto fileIn = [&](OsType inKind) -> VFile* {
		VRefPtr<VFolder> folder(inKind ? RetainFolder(inKind) : nullptr, false);
		if (!folder)
			return nullptr;
		VFilePath path(folder->GetPath(), inName);
		// The name must stay inside its folder.
		if (!path.IsFile() || !path.GetPath().BeginsWith(folder->GetPath().GetPath(), true))
			return nullptr;
		return new VFile(path);
	};
	// The override counts only when its file exists; otherwise the answer comes from inFolderKind,
	// without a test for existence.
	if (inOverrideKind) {
		VRefPtr<VFile> own(fileIn(inOverrideKind), false);
		if (own && own->Exists())
			return own.Forget();
	}
	return fileIn(inFolderKind);
}

VFolder* VProcess::RetainProductSystemFolder(ESystemFolderKind inKind, bool inCreate) const
{
	VFilePath base;
	if (!VFolder::GetSystemFolderPath(inKind, base))
		return nullptr;
	VString product;
	GetProductFolderName(product);
	// One path step, whatever the name holds.
	std::string leaf = product.ToUTF8();
	// Bytes can be replaced singly because UTF-8 uses no ASCII bytes inside longer characters.
	// "a/b" becomes "a_b"; below, ".." becomes "_.." and an empty name "_", as they would
	// otherwise mean the parent or the system folder itself.
	for (char& c : leaf) {
		if (c == '/' || c == '\\')
			c = '_';
	}
	if (leaf.empty() || leaf == "." || leaf == "..")
		leaf = "_" + leaf;
	VRefPtr<VFolder> folder(new VFolder(VFilePath(base, VString(leaf + "/"), FPS_POSIX)), false);
	// Without inCreate the folder object is answered even when nothing is on disk.
	if (inCreate && !folder->Exists() && folder->CreateRecursive() != VE_OK)
		return nullptr;
	return folder.Forget();
}

} // namespace ulmo
