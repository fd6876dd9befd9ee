// Tables of generated or combined cases cut to a share under the sanitizers, where each case
// costs ten to fifty times what it costs in the normal build (whose unit tests, run with
// QZ_UNIT_TESTS on, run them all): the same
// sequence's first cases, or every case under one combination of the rest, take the same roads
// in a fraction of the time.
#pragma once

namespace qztest {

// The build's share (cmake/QzTargets.cmake): 1 in the normal build.
inline constexpr int kSanitizerShare = QZ_SANITIZER_SHARE;

// How many of a generated table's inCount cases run: all of them, or a share (at least one).
constexpr int GeneratedCases(int inCount)
{
	return inCount / kSanitizerShare > 0 ? inCount / kSanitizerShare : 1;
}

// Whether case inCase runs under combination inCombination of inCombinations: every
// combination in the normal build, one of them in turn under the sanitizers (so each case and
// each combination still runs).
constexpr bool RunsUnderCombination(size_t inCase, size_t inCombination, size_t inCombinations)
{
	return kSanitizerShare == 1 || inCase % inCombinations == inCombination;
}

} // namespace qztest
