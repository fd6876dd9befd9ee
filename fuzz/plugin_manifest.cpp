// Plug-in manifests and command syntaxes over untrusted input: the bytes as a manifest, then,
// when it is kept, every command's syntax parsed into the table. A kept manifest holds within
// its limits; every entry keeps its parameters within the table's room.
#include "plugins/host/VQzPluginManifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	VQzPluginManifest manifest;
	manifest.ReadText(std::string(reinterpret_cast<const char*>(data), size));
	if (!manifest.IsValid())
		return 0;
	if (manifest.GetId() < 1 || manifest.GetId() > VQzPluginManifest::kMaxId || manifest.GetCommands().size() > VQzPluginManifest::kMaxCommands)
		std::abort();
	std::vector<PluginCommandEntry> table;
	for (size_t i = 0; i < manifest.GetCommands().size(); ++i) {
		const auto& command = manifest.GetCommands()[i];
		if (command.fTheme < 0 || command.fTheme > int32_t(manifest.GetThemeNames().size()))
			std::abort();
		ParsePluginCommandSyntax(1, int16_t(i + 1), command.fSyntax, command.fThreadSafe, table);
	}
	for (const PluginCommandEntry& entry : table)
		if (entry.fParamCount < 0 || entry.fParamCount > kMaxPluginParameters || (entry.fArea && entry.fParamCount > 0))
			std::abort();
	return 0;
}
