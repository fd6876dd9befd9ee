#pragma once

// The form objects a list command's "*; name" form runs on: the tree objects, pop-up menus
// and tab controls of the running form whose names are like the name (the language's
// wildcard comparison).
// Each step gives the name of the object to run on; the registry finds the object and its
// list by that name. With an empty name or no form the walk gives one step, for the list
// reference form.

#include "platform/base/VString.h"

#include <cstdint>
#include <memory>

struct CommandCallBlock;
class VFormContext;
class VFormObjectIterator;

class VTreeCommandsIterator {
public:
	// The form of the entry running in the block's language context.
	VTreeCommandsIterator(CommandCallBlock& ioBlock, const ulmo::VString& inName, bool inAll);
	VTreeCommandsIterator(const VFormContext* inContext, const ulmo::VString& inName, bool inAll);
	~VTreeCommandsIterator();
	VTreeCommandsIterator(const VTreeCommandsIterator&) = delete;
	VTreeCommandsIterator& operator=(const VTreeCommandsIterator&) = delete;

	// Moves to the next object to run on (the first match only, without the all flag); false
	// when none is left.
	bool Next();
	// The object's name; the name looked for in the single step of the reference form.
	const ulmo::VString& GetCurrentName() const { return fCurrentName; }
	int32_t GetMatchCount() const { return fMatchCount; }

private:
	ulmo::VString fName;
	ulmo::VString fCurrentName;
	std::unique_ptr<VFormObjectIterator> fObjects;
	int32_t fMatchCount = 0;
	bool fAll = false;
	bool fDone = false;
};
