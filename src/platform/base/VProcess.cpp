#include "platform/base/VProcess.h"

#include "platform/base/IFiberScheduler.h"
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

fs::path ExecutablePath()
{
	std::error_code ec;
	fs::path path = fs::read_symlink("/proc/self/exe", ec);
	return ec ? fs::path() : path;
}

fs::path HomeFolder()
{
	const char* home = getenv("HOME");
	return home && *home ? fs::path(home) : fs::path("/tmp");
}

fs::path XdgFolder(const char* inVariable, const char* inDefault)
{
	const char* value = getenv(inVariable);
	// The XDG rules ignore relative paths.
	if (value && *value == '/')
		return fs::path(value);
	return HomeFolder() / inDefault;
}

}	// namespace

VProcess::VProcess()
{
	std::lock_guard<std::mutex> lock(sProcessMutex);
	sProcess = this;
}

VProcess::~VProcess()
{
	std::lock_guard<std::mutex> lock(sProcessMutex);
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
		if (!fQuitting.load())
			DoIdle();
	}
	DoQuit();
	return GetExitStatus();
}

void VProcess::DoIdle()
{
	VTask* main = VTask::GetMain();
	VRefPtr<IFiberScheduler> scheduler(VTaskMgr::Get()->RetainFiberScheduler(), false);
	scheduler->YieldToOthers();
	main->ClearWake();
	if (!main->IsAnyMessagePending() && !fQuitting.load())
		main->WaitForWake(1000 / 60);
}

void VProcess::QuitAsynchronously()
{
	fQuitting.store(true);
	VTask::GetMain()->Wake();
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

void VProcess::GetResourcesFolderPath(VString& outPath)
{
	std::error_code ec;
	const char* env = getenv("QZ_SHARE_DIR");
	if (env && *env && fs::is_directory(env, ec)) {
		outPath = VString(env);
		return;
	}
	fs::path exe = ExecutablePath().parent_path();
	for (const fs::path& candidate : { exe / "share", exe.parent_path() / "share", exe.parent_path() / "share" / "qz" }) {
		if (!exe.empty() && fs::is_directory(candidate, ec)) {
			outPath = VString(candidate.string());
			return;
		}
	}
#ifdef QZ_SOURCE_SHARE_DIR
	outPath = VString(QZ_SOURCE_SHARE_DIR);
#else
	outPath.Clear();
#endif
}

bool VProcess::GetSystemFolderPath(sLONG inKind, VString& outPath)
{
	fs::path path;
	switch (inKind) {
		case 1: {
			std::error_code ec;
			path = HomeFolder() / "Documents";
			if (!fs::is_directory(path, ec))
				path = HomeFolder();
			break;
		}
		case 2: {
			const char* tmp = getenv("TMPDIR");
			path = tmp && *tmp == '/' ? fs::path(tmp) : fs::path("/tmp");
			break;
		}
		case 5:
			path = XdgFolder("XDG_CONFIG_HOME", ".config");
			break;
		case 7:
			path = XdgFolder("XDG_DATA_HOME", ".local/share");
			break;
		default:
			return false;
	}
	outPath = VString(path.string());
	return true;
}

bool VProcess::GetProductSystemFolderPath(sLONG inKind, bool inCreate, VString& outPath) const
{
	VString base, product;
	if (!GetSystemFolderPath(inKind, base))
		return false;
	GetProductFolderName(product);
	// One path component, whatever the name holds.
	std::string leaf = product.ToUTF8();
	for (char& c : leaf) {
		if (c == '/')
			c = '_';
	}
	if (leaf.empty() || leaf == "." || leaf == "..")
		leaf = "_" + leaf;
	fs::path path = fs::path(base.ToUTF8()) / leaf;
	if (inCreate) {
		std::error_code ec;
		fs::create_directories(path, ec);
		if (!fs::is_directory(path, ec))
			return false;
	}
	outPath = VString(path.string());
	return true;
}

}	// namespace ulmo
