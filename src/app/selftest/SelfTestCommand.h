#pragma once

// The arguments "_Qz Run Tests" hands to googletest, made from the language's parameters.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

std::optional<std::string> MakeSelfTestOutputPath(const std::string& inPath, const std::filesystem::path& inExecutableFolder);
std::optional<std::string> MakeSelfTestFilter(const std::vector<std::string>& inFilters);
