#pragma once

// The resource files that belong to a plug-in: those of its bundle's platform folders and of
// its "Contents/Resources" folder with its localizations, or those beside a plain file.

#include "platform/base/VIntlMgr.h"
#include "platform/base/VRefCountable.h"

#include <filesystem>
#include <string>
#include <vector>

class VResourceChain;

// A bundle's Windows layout: the last ".rsr" file of "Contents/Windows", else of
// "Contents/Windows64" when "Windows" has neither a ".rsr" nor a ".qzx" file; the base name of
// that folder's first ".qzx" library into outLibraryBase. Empty when none.
std::filesystem::path FindWindowsResourceFile(const std::filesystem::path& inBundle, std::string* outLibraryBase = nullptr);
// "Contents/Resources/BASE.rsrc" for the base name of the bundle's library: the ".so" of
// "Contents/Linux64", else the ".qzx" of "Contents/Windows", else of "Contents/Windows64".
// Empty when there is no library or no such file.
std::filesystem::path FindBundleResourceFile(const std::filesystem::path& inBundle);
// The same for a Mac bundle: the name of the first file of "Contents/MacOS".
std::filesystem::path FindMacBundleResourceFile(const std::filesystem::path& inBundle);
// Beside a plain file: the same path with extension "rsr", then "rsrc", else the file itself.
std::filesystem::path FindLooseResourceFile(const std::filesystem::path& inFile);
// "Localized.rsrc" of the bundle's "Contents/Resources" localizations for the dialect, else
// for US English, else for the language of the folder's first localization. Empty when none.
std::filesystem::path FindLocalizedResourceFile(const std::filesystem::path& inBundle, ulmo::DialectCode inDialect);

// The plug-in's resource files in the order they are found: for a bundle its Windows resource
// file, its bundle resource file and its localized file, each when it exists; for a plain file
// the file beside it. Full paths, symbolic links resolved; a file reached through a link that
// leaves the plug-in's path is left out.
std::vector<std::filesystem::path> CollectPluginResourceFiles(const std::filesystem::path& inPluginPath, ulmo::DialectCode inDialect);

// The plug-ins' interface language: the application's localization dialect, else US English.
ulmo::DialectCode GetPluginResourceDialect();

// The plug-in's resource files opened read-only into a new chain in the order they are found
// (the last found searched first; the chain closes them). Null when none opens. The current
// resource file is left as it was.
ulmo::VRefPtr<VResourceChain> OpenPluginResourceChain(const std::filesystem::path& inPluginPath, ulmo::DialectCode inDialect);
