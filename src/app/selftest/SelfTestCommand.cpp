// "_Qz Run Tests": the built-in self-test suite (a module beside the runtime library) run by
// googletest, its XML report written to the path given, the tests chosen by the filters after
// it. A bare file name is written beside the executable. An empty path, a path longer than 512
// bytes or a filter longer than 511 runs nothing: googletest would cut them and write elsewhere.

#include "app/selftest/SelfTestCommand.h"

#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

#include "platform/base/RuntimeModules.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr const char* kSelfTestModuleName = "libqzselftest.so";
constexpr const char* kSelfTestEntry = "QzRunSelfTests";
using SelfTestEntry = int (*)(int inCount, char** inArguments);

constexpr size_t kMaxOutputPath = 512;
constexpr size_t kMaxFilter = 511;

} // namespace

// The report's path as googletest is told it: without a leading "xml:" (any case), a bare name
// inside the executable's folder; none when it is empty or too long.
std::optional<std::string> MakeSelfTestOutputPath(const std::string& inPath, const fs::path& inExecutableFolder)
{
	std::string path = inPath;
	if (path.size() >= 4 && (path[0] | 0x20) == 'x' && (path[1] | 0x20) == 'm' && (path[2] | 0x20) == 'l' && path[3] == ':')
		path.erase(0, 4);
	if (path.empty())
		return std::nullopt;
	fs::path file(path);
	if (!file.has_parent_path())
		file = inExecutableFolder / file;
	else
		file = fs::absolute(file);
	std::string full = file.generic_string();
	if (full.size() > kMaxOutputPath)
		return std::nullopt;
	return full;
}

// "--gtest_filter=" with the filters joined by ":"; none when a filter is too long.
std::optional<std::string> MakeSelfTestFilter(const std::vector<std::string>& inFilters)
{
	std::string filter = "--gtest_filter=";
	bool first = true;
	for (const std::string& one : inFilters) {
		if (one.empty())
			continue;
		if (one.size() > kMaxFilter)
			return std::nullopt;
		if (!first)
			filter += ':';
		filter += one;
		first = false;
	}
	return filter;
}

namespace {

void RunTests(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, false);
	VString pathText;
	(void)GetParamString(ioBlock, 1, pathText);
	std::error_code error;
	fs::path executable = fs::read_symlink("/proc/self/exe", error);
	std::optional<std::string> output = MakeSelfTestOutputPath(pathText.ToUTF8(), executable.parent_path());
	std::vector<std::string> filters;
	for (int32_t n = 2; n <= ioBlock.count; ++n) {
		VString text;
		(void)GetParamString(ioBlock, n, text);
		filters.push_back(text.ToUTF8());
	}
	std::optional<std::string> filter = MakeSelfTestFilter(filters);
	if (!output || !filter)
		return;
	std::string why;
	auto entry = reinterpret_cast<SelfTestEntry>(LoadRuntimeModuleEntry(kSelfTestModuleName, kSelfTestEntry, why));
	if (!entry)
		return;
	std::vector<std::string> arguments = { "Qz.exe", *filter, "--gtest_output=xml:" + *output };
	std::vector<char*> pointers;
	for (std::string& argument : arguments)
		pointers.push_back(argument.data());
	pointers.push_back(nullptr);
	SetResultBoolean(ioBlock, entry(int(arguments.size()), pointers.data()) == 0);
}

const CommandRow kSelfTestRows[] = {
	{ 968, &RunTests, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(SelfTestCommand, kSelfTestRows);
