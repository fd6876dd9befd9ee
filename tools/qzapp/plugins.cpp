// qzapp plugins APP.QzB [--json]: the plug-ins the application loads when it opens (the
// built-ins, "Plugins" beside this program, "LinQzX" and the other platforms' folders beside
// the structure), each initialised as the open does: number, id, name, kind, enabled, failure
// code and text, capability flags, access group, and each command's global number and kinds.
// Exit status 1 when loading stops (a plug-in installed twice), with the reason.

#include "QzAppBuild.h"

#include "plugins/host/VQzPluginList.h"

#include "platform/base/VProcess.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

using namespace ulmo;

namespace {

std::string Quoted(const std::string& inText)
{
	std::string out = "\"";
	// The loop variable has to be unsigned: where plain char is signed, the bytes of a UTF-8
	// sequence would be negative, fall below 0x20 and be escaped as control characters.
	for (unsigned char c : inText) {
		if (c == '"' || c == '\\') {
			out += '\\';
			out += char(c);
		} else if (c < 0x20) {
			// An escape takes six characters and the terminating zero, which fits in eight bytes.
			char escaped[8];
			std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
			out += escaped;
		} else {
			out += char(c);
		}
	}
	return out + "\"";
}

// Joins the parameter kinds of one command, counting parameters from 1; a command without
// parameters gives an empty string. The entry is used unchecked, so inCommand must lie between 1
// and CountPluginCommands(), as it does in both printers' loops.
std::string Kinds(const VQzPluginList& inList, int32_t inCommand, const char* inSeparator)
{
	std::string kinds;
	const PluginCommandEntry* command = inList.GetCommand(inCommand);
	for (int32_t k = 1; k <= command->fParamCount; ++k)
		kinds += (k > 1 ? inSeparator : "") + std::to_string(inList.GetPluginCommandParamKind(inCommand, k));
	return kinds;
}

// Collects the whole array in memory and sends it to standard output in one piece. With no
// plug-ins the result is still a valid empty array.
void PrintJSON(const VQzPluginList& inList)
{
	std::ostringstream out;
	out << "[";
	for (int32_t n = 1; n <= inList.CountPlugins(); ++n) {
		const VQzPlugin* plugin = inList.GetPlugin(n);
		out << (n > 1 ? "," : "") << "\n{\"number\": " << plugin->fNumber << ", \"id\": " << plugin->fId << ", \"name\": " << Quoted(plugin->fName.ToUTF8())
			<< ", \"kind\": " << plugin->fKind << ", \"enabled\": " << (plugin->fEnabled ? "true" : "false") << ", \"failure\": " << plugin->fFailure
			<< ", \"failureText\": " << Quoted(plugin->GetErrorText().ToUTF8()) << ", \"flags\": " << int(plugin->fFlags) << ", \"accessGroup\": " << plugin->fAccessGroup
			<< ", \"commands\": [";
		// The comma can't depend on c, which counts the commands of all plug-ins: if a plug-in's
		// first command is number 4, that one must still go out without a leading comma.
		bool first = true;
		for (int32_t c = 1; c <= inList.CountPluginCommands(); ++c) {
			const PluginCommandEntry* command = inList.GetCommand(c);
			if (command->fPluginNumber != plugin->fNumber)
				continue;
			out << (first ? "" : ", ") << "{\"number\": " << c << ", \"name\": " << Quoted(command->fName.ToUTF8()) << ", \"parameters\": [" << Kinds(inList, c, ", ")
				<< "], \"result\": " << inList.GetPluginCommandResultKind(c) << ", \"threadSafe\": " << (command->fThreadSafe ? "true" : "false")
				<< ", \"menu\": " << (command->fMenu ? "true" : "false") << "}";
			first = false;
		}
		out << "]}";
	}
	out << "\n]\n";
	std::cout << out.str();
}

// Unlike the JSON form, this shows the failure code and text only for a disabled plug-in, and
// separates parameter kinds with semicolons.
void PrintText(const VQzPluginList& inList)
{
	for (int32_t n = 1; n <= inList.CountPlugins(); ++n) {
		const VQzPlugin* plugin = inList.GetPlugin(n);
		std::cout << "plug-in " << plugin->fNumber << ": " << plugin->fName.ToUTF8() << " (id " << plugin->fId << ", kind " << plugin->fKind << ") "
				  << (plugin->fEnabled ? "enabled" : "disabled " + std::to_string(plugin->fFailure) + ": " + plugin->GetErrorText().ToUTF8()) << ", flags " << int(plugin->fFlags)
				  << ", access group " << plugin->fAccessGroup << "\n";
		for (int32_t c = 1; c <= inList.CountPluginCommands(); ++c) {
			const PluginCommandEntry* command = inList.GetCommand(c);
			if (command->fPluginNumber == plugin->fNumber)
				std::cout << "  command " << c << ": " << command->fName.ToUTF8() << "(" << Kinds(inList, c, ";") << "):" << inList.GetPluginCommandResultKind(c)
						  << (command->fThreadSafe ? " thread-safe" : "") << "\n";
		}
	}
}

} // namespace

int CommandPlugins(const std::vector<std::string>& inArgs)
{
	// The size test comes first because inArgs[1] exists only with two arguments; --json is
	// accepted only after the structure's path.
	const bool json = inArgs.size() == 2 && inArgs[1] == "--json";
	if (inArgs.empty() || inArgs.size() > 2 || (inArgs.size() == 2 && !json)) {
		std::cerr << "usage: qzapp plugins APP.QzB [--json]\n";
		return 2;
	}
	std::error_code ec;
	if (!std::filesystem::is_regular_file(inArgs[0], ec)) {
		std::cerr << "qzapp: no structure file " << inArgs[0] << "\n";
		return 1;
	}
	VString executable;
	VProcess::GetExecutableFolderPath(executable);
	VQzPluginList list;
	// The path is made absolute before its folder is taken, since a bare name such as APP.QzB has
	// an empty parent path.
	const std::string structure = std::filesystem::absolute(inArgs[0], ec).parent_path().string();
	if (!list.LoadPlugins({ executable.ToUTF8(), structure })) {
		std::cerr << "qzapp: " << list.GetLoadError().fText.ToUTF8() << " (error " << list.GetLoadError().fCode << ")\n";
		return 1;
	}
	(void)list.BroadcastToPlugins(QZ_HOST_INIT, 0, nullptr);
	if (json)
		PrintJSON(list);
	else
		PrintText(list);
	// Unloading waits until the printing is done, because both printers read plug-in and command
	// entries through pointers obtained from the list.
	list.UnloadPlugins();
	return 0;
}
