#pragma once

// Many runs in one start-up: each run in a child forked after the language started, so it
// begins from the same state a separate qzlang would, and a crash ends only its own run.

#include <functional>
#include <string>
#include <vector>

// Runs inRun(item) for each item in a child of its own, its output followed by the line
// "=== exit N" (its exit status) or "=== signal N"; answers 0 when every run exited with 0,
// else 1.
int RunEachInChild(const std::vector<std::string>& inItems, const std::function<int(const std::string&)>& inRun);
