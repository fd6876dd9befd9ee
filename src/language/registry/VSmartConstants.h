#pragma once

// Smart constants: which constants (or which table names) the method editor's completion
// proposes at a parameter of a command, possibly by the constant written in the parameter
// before it. Read from "smart constants.xml": <command topic="N"> holds <param position="P"
// [previoustheme="T" previousconstant="C"] [theme="T" | type="table"]> elements, each with
// optional <item theme="T" constant="I"/> elements.

#include "platform/base/VString.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ulmo {
class VFile;
class VValueBag;
}
class VQzDatabase;

// What one (command, position, previous constant) proposes.
class VMapConstantContent {
public:
	void AddConstant(int32_t inTheme, int16_t inConstant) { fConstants.emplace_back(inTheme, inConstant); }
	// The names, sorted, each followed by "|"; the text is emptied first. A list that is
	// empty is filled once from the theme.
	void GetConstantNames(VQzDatabase* inDatabase, ulmo::VString& outText);

	bool fTables = false;
	int32_t fTheme = 0;
	std::vector<std::pair<int32_t, int16_t>> fConstants; // (theme, constant index), file order
};

class VSmartConstants {
public:
	// False when the file is missing, unreadable or not well-formed XML.
	bool Load(const ulmo::VFile& inFile);
	bool LoadXML(const ulmo::VString& inXML);
	// Writes the proposal of the key, or of (command, position, 0, 0) when the key has none;
	// false (the text unchanged) when neither has one.
	bool GetConstantNames(VQzDatabase* inDatabase, int16_t inCommand, int16_t inPosition, int16_t inPreviousTheme, int16_t inPreviousConstant, ulmo::VString& outText);
	size_t GetCount() const { return fMap.size(); }

private:
	static uint64_t MakeKey(int16_t inCommand, int16_t inPosition, int16_t inPreviousTheme, int16_t inPreviousConstant);
	void ReadSmartConstantsNode(const ulmo::VValueBag& inNode, const ulmo::VString& inName, VMapConstantContent* inProposal, int16_t inCommand);

	std::map<uint64_t, VMapConstantContent> fMap;
	std::mutex fFillMutex; // lookups fill a proposal's list on first use
};

// A new object loaded from the file (the caller deletes it), or null when it does not load.
VSmartConstants* LoadSmartConstantsFile(const ulmo::VFile& inFile);

// The built-in commands' smart constants, from "smart constants.xml" of the resources
// folder: loaded at start-up; GetSmartConstantNames is false when there are none.
bool LoadProgramSmartConstants();
bool GetSmartConstantNames(VQzDatabase* inDatabase, int16_t inCommand, int16_t inPosition, int16_t inPreviousTheme, int16_t inPreviousConstant, ulmo::VString& outText);
