#pragma once

// A plug-in's description: its manifest ("Contents/manifest.json") and the command syntax
// that manifests and legacy command lists share.

#include "platform/base/VString.h"

#include <cstdint>
#include <string>
#include <vector>

// One command of the plug-in command table.
struct PluginCommandEntry {
	ulmo::VString fName;
	int16_t fPluginNumber = 0;
	int16_t fCommandNumber = 0; // within its plug-in, from 1
	int16_t fParamCount = 0;
	uint8_t fResultKind = 0;
	bool fArea = false;
	bool fMenu = false;
	uint8_t fParamKinds[28] = {};
	bool fThreadSafe = false;
};

// What the syntax parser reports instead of an alert: the entry is still appended.
enum class PluginSyntaxProblem { kNone, kTooManyParameters, kUnknownParameterKind, kUnknownResultKind };

constexpr int32_t kMaxPluginParameters = 25;

// Appends the command the description gives (nothing for an empty one); the problems met, in
// order, go to outProblems when given.
void ParsePluginCommandSyntax(int16_t inPluginNumber, int16_t inCommandNumber, const ulmo::VString& inText, bool inThreadSafe, std::vector<PluginCommandEntry>& ioTable, std::vector<PluginSyntaxProblem>* outProblems = nullptr);

// Kind codes of the letters: a parameter's (0 when unknown) and a result's (0 when unknown or
// not allowed as a result).
uint8_t PluginParameterKindOfLetter(ulmo::UniChar inLetter);
uint8_t PluginResultKindOfLetter(ulmo::UniChar inLetter);

class VQzPluginManifest {
public:
	struct VPluginCommandDesc {
		ulmo::VString fSyntax;
		bool fThreadSafe = false;
		int32_t fTheme = 0; // 1-based in the theme names; 0 for none
	};

	// Limits that keep a hostile manifest from taking the host's memory or being cut silently.
	static constexpr size_t kMaxFileBytes = 1 << 20;
	static constexpr int32_t kMaxId = 32767;
	static constexpr size_t kMaxNameBytes = 255;
	static constexpr size_t kMaxCommands = 4096;
	static constexpr size_t kMaxSyntaxBytes = 255;

	VQzPluginManifest() = default;
	// Reads the JSON text; a text that breaks a rule leaves an invalid manifest (id 0, no
	// name, no commands) and the reason in GetProblem.
	void ReadText(const std::string& inUTF8);
	// The file; a file over kMaxFileBytes is refused unread.
	void ReadFile(const std::string& inPath);

	bool IsValid() const { return fId != 0 && !fName.IsEmpty() && !fCommands.empty(); }
	int32_t GetId() const { return fId; }
	const ulmo::VString& GetName() const { return fName; }
	const std::vector<VPluginCommandDesc>& GetCommands() const { return fCommands; }
	const std::vector<ulmo::VString>& GetThemeNames() const { return fThemes; }
	// Compiler variable n from 1 without its interprocess marker, and whether it had one.
	bool GetCompilerVariable(int32_t inIndex, ulmo::VString& outName, bool& outInterprocess) const;
	int32_t CountCompilerVariables() const { return int32_t(fCompilerVariables.size()); }
	const std::string& GetProblem() const { return fProblem; }

private:
	void Refuse(const char* inProblem);

	int32_t fId = 0;
	ulmo::VString fName;
	std::vector<ulmo::VString> fThemes;
	std::vector<VPluginCommandDesc> fCommands;
	std::vector<ulmo::VString> fCompilerVariables;
	std::string fProblem;
};

// The manifest of a bundle or file, when valid.
bool ReadManifestFile(const std::string& inPath, VQzPluginManifest& outManifest);
