#pragma once

// The errors of calls carried from outside threads into language processes.

#include "platform/base/VTypes.h"

constexpr ulmo::OsType kCOMPONENT_BRIDGE = ulmo::MakeOsType("brdg");

constexpr ulmo::VError kBridgeNoSuchMethod = ulmo::MakeVError(kCOMPONENT_BRIDGE, 1101);
constexpr ulmo::VError kBridgeBadParameter = ulmo::MakeVError(kCOMPONENT_BRIDGE, 1102);
constexpr ulmo::VError kBridgeMethodNotRun = ulmo::MakeVError(kCOMPONENT_BRIDGE, 1104);
constexpr ulmo::VError kBridgeBadUser = ulmo::MakeVError(kCOMPONENT_BRIDGE, 1105);
constexpr ulmo::VError kBridgeMethodNotPublished = ulmo::MakeVError(kCOMPONENT_BRIDGE, 1106);
constexpr ulmo::VError kBridgeNoOwner = ulmo::MakeVError(kCOMPONENT_BRIDGE, 1107);
constexpr ulmo::VError kBridgeAuthenticationRefused = ulmo::MakeVError(kCOMPONENT_BRIDGE, 1109);
