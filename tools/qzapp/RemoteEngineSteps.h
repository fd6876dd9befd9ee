#pragma once

#include <string>

class VQzServerSession;

// Runs the engine steps of a JSON file on the session's server, one JSON line printed for
// each; false when the file is no list of steps.
bool RunRemoteEngineSteps(VQzServerSession& inSession, const std::string& inStepsFile);
