#pragma once

// The consistency check of the property list file: its form object kinds against the property
// commands of its themes, and the commands of the older "XCOM" resources against them too.

#include "platform/base/VString.h"

namespace ulmo {
class VJSONValue;
}
class IResourceChain;
class VLayoutCommandMgr;
class VPropListErrorLogger;
class VQzPictureManager;

constexpr ulmo::sLONG kLegacyCommandList = 2000;

// "formObjects": each kind's names and property ids, each id a command of the manager; only
// while the logger is enabled.
void CheckFormObjects(const ulmo::VJSONValue& inPropertyList, const VLayoutCommandMgr& inManager, VPropListErrorLogger& ioLogger);
// Every command of "XCOM" 2000 and of the sub-lists its negative entries name, by the absolute
// value of its id, among the manager's commands. Nothing without the resource.
void CompareWithLegacyCommands(const IResourceChain* inResources, const VLayoutCommandMgr& inManager, VPropListErrorLogger& ioLogger);
// The manager's log of reading the file, then the comparison's: empty for a consistent file.
ulmo::VString CheckPropertyList(const ulmo::VJSONValue& inPropertyList, const IResourceChain* inResources, VQzPictureManager* inPictures);
