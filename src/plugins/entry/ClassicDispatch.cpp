/*
 * Answers a plugin call on the classic block by looking its selector up in a constant table and
 * following the route in the row found. The route decides whether a handler runs on the classic
 * call, runs on a Unicode call with conversions before and after, or does not run at all because
 * the answer is fixed or the block stays as it is. Results go back through the classic block, and
 * a selector that cannot be served gets error -1 there. The table is searched by halving, so its
 * rows must stay in ascending order of selector. The Unicode call is scratch space for the
 * converting routes, and a text record made for it is released before the dispatch ends.
 */
#include "plugins/entry/PluginEntry.h"

#include "plugins/entry/InlineString.h"

#include <algorithm>
#include <climits>
#include <cstring>

// The second dispatch stage: every selector of the classic block, and those the first stage
// does not serve.

namespace {

// The route is tested in two places: DispatchClassicSelector settles kUnknown, kIgnored, kFixed
// and kClassic itself and sends what is left to RunThroughUnicode. A new route that gets no branch
// of its own there would therefore be run as a Unicode route with conversions.
enum ClassicRoute : uint8_t {
	// The handler gets ioClassic directly, so neither conversion runs and the flags of such a row
	// are not read.
	kClassic, // the handler on the classic call
	kUnicode, // through the Unicode call, with in- and out-conversions
	// Takes the same path through RunThroughUnicode as kUnicode: the dispatch makes no difference
	// between the two, and the row's flags choose the texts in both cases.
	kBlock, // the same conversions on the blocks alone
	// Selector 564 is the one row with this route. Its in-flags are used as usual, but its
	// out-flags are not read, because the conversion back is skipped.
	kUnicodeCodeOnly, // through the Unicode call; only the result code comes back
	// No handler is looked up: the answer comes whole from fFixed in the row.
	kFixed, // kept for compatibility: fixed slots
	// Not the same as kUnknown: the error slot is not written either, so the caller finds the
	// value it put there before the call.
	kIgnored, // the block stays as it is
	// Selector 46 is such a row: in the design process its block is left untouched, elsewhere it
	// gets error -1. Without the row it would get -1 in both, since the design check needs a row
	// to read.
	kUnknown // error -1 (a row only when the selector is refused in the design process)
};

// Marks a slot that a fixed answer leaves alone. Neither 0 nor -1 could serve as the mark, since
// both are real answers: selector 113 sets both longs to 0 and selector 164 sets long1 to -1.
// INT32_MIN itself can therefore not be given as a fixed value.
constexpr int32_t kKeep = INT32_MIN;

// The defaults change nothing, so a row that ends in {} carries an answer without effect. Rows on
// kFixed give the values by position, in the order of the fields: { -1, false, kKeep, 10000, kKeep
// } for selector 119 sets the error to -1 and long2 to 10000 and leaves handle, long1 and byte1 as
// they came.
struct FixedAnswer {
	// Wider than the 16-bit slot it is meant for, so that kKeep lies outside the values an error
	// can take. Zero is an answer of its own: selector 323 clears an error the caller left in the
	// block, which kKeep would not.
	int32_t fError = kKeep;
	// A flag is enough here, as null is the one value a fixed answer can put in the handle.
	bool fClearHandle = false;
	int32_t fLong1 = kKeep;
	int32_t fLong2 = kKeep;
	// Held in 32 bits for the same reason as fError: all 256 values of the byte stay usable beside
	// kKeep.
	int32_t fByte1 = kKeep;
};

// The table is built from these at compile time and is never written, so looking a row up needs no
// lock and the pointer to it stays valid for the whole run. The fields are filled by position, so
// a change in their order must be carried through all the rows.
struct ClassicRouteRow {
	int16_t fSelector;
	ClassicRoute fRoute;
	// Bits handed unchanged to ConvertClassicToUnicode; nothing here looks into them. They can be
	// combined: selector 167 has 0x7, three bits at once, and selector 308 has 0x410, which needs
	// more than eight bits.
	uint16_t fInFlags;
	// The counterpart for ConvertUnicodeToClassic. In- and out-flags are independent: selector 11
	// names a text only on the way out, selector 28 only on the way in, and selector 74 has a bit
	// set in both.
	uint16_t fOutFlags;
	// Looked at before the route, so it holds back a selector whatever its route is. It has an
	// effect only while IsInDesignProcess() is true; in other processes the row is served as if
	// the flag were false.
	bool fRefusedInDesign;
	// Read only when fRoute is kFixed. In a row with another route, values put here would have no
	// effect.
	FixedAnswer fFixed;
};

// One row a selector, by number; a selector without a row is unknown.
constexpr ClassicRouteRow kClassicRoutes[] = {
	{ 1, kClassic, 0x0, 0x0, true, {} },
	{ 2, kClassic, 0x0, 0x0, true, {} },
	{ 3, kClassic, 0x0, 0x0, true, {} },
	{ 4, kClassic, 0x0, 0x0, true, {} },
	{ 5, kClassic, 0x0, 0x0, true, {} },
	{ 6, kClassic, 0x0, 0x0, true, {} },
	{ 7, kClassic, 0x0, 0x0, true, {} },
	{ 8, kClassic, 0x0, 0x0, true, {} },
	{ 9, kClassic, 0x0, 0x0, false, {} },
	{ 10, kClassic, 0x0, 0x0, false, {} },
	{ 11, kUnicode, 0x0, 0x1, false, {} },
	{ 12, kUnicode, 0x0, 0x1, false, {} },
	{ 13, kClassic, 0x0, 0x0, true, {} },
	{ 14, kClassic, 0x0, 0x0, true, {} },
	{ 15, kClassic, 0x0, 0x0, true, {} },
	{ 16, kClassic, 0x0, 0x0, true, {} },
	{ 17, kUnicode, 0x0, 0x0, true, {} },
	{ 18, kUnicode, 0x0, 0x0, true, {} },
	{ 19, kUnicode, 0x0, 0x0, true, {} },
	{ 20, kUnicode, 0x0, 0x0, true, {} },
	{ 23, kClassic, 0x0, 0x0, false, {} },
	{ 24, kClassic, 0x0, 0x0, true, {} },
	{ 25, kClassic, 0x0, 0x0, true, {} },
	{ 26, kClassic, 0x0, 0x0, true, {} },
	{ 27, kClassic, 0x0, 0x0, true, {} },
	{ 28, kUnicode, 0x1, 0x0, true, {} },
	{ 29, kUnicode, 0x1, 0x0, true, {} },
	{ 30, kUnicode, 0x0, 0x0, true, {} },
	{ 31, kUnicode, 0x0, 0x0, true, {} },
	{ 36, kUnicode, 0x0, 0x0, true, {} },
	{ 39, kIgnored, 0x0, 0x0, false, {} },
	{ 40, kClassic, 0x0, 0x0, true, {} },
	{ 41, kClassic, 0x0, 0x0, true, {} },
	{ 42, kClassic, 0x0, 0x0, true, {} },
	{ 43, kClassic, 0x0, 0x0, true, {} },
	{ 44, kClassic, 0x0, 0x0, true, {} },
	{ 45, kFixed, 0, 0, false, { kKeep, false, 1, kKeep, kKeep } },
	{ 46, kUnknown, 0x0, 0x0, true, {} },
	{ 47, kClassic, 0x0, 0x0, false, {} },
	{ 48, kBlock, 0x0, 0x2, true, {} },
	{ 49, kBlock, 0x0, 0x2, true, {} },
	{ 50, kUnicode, 0x1, 0x3, false, {} },
	{ 51, kClassic, 0x0, 0x0, true, {} },
	{ 52, kIgnored, 0x0, 0x0, false, {} },
	{ 53, kIgnored, 0x0, 0x0, false, {} },
	{ 54, kIgnored, 0x0, 0x0, false, {} },
	{ 55, kIgnored, 0x0, 0x0, false, {} },
	{ 56, kUnicode, 0x0, 0x1, false, {} },
	{ 57, kClassic, 0x0, 0x0, true, {} },
	{ 58, kIgnored, 0x0, 0x0, false, {} },
	{ 59, kIgnored, 0x0, 0x0, false, {} },
	{ 60, kClassic, 0x0, 0x0, false, {} },
	{ 61, kClassic, 0x0, 0x0, false, {} },
	{ 62, kIgnored, 0x0, 0x0, false, {} },
	{ 63, kIgnored, 0x0, 0x0, false, {} },
	{ 64, kClassic, 0x0, 0x0, false, {} },
	{ 65, kClassic, 0x0, 0x0, false, {} },
	{ 66, kUnicode, 0x1, 0x0, false, {} },
	{ 67, kClassic, 0x0, 0x0, false, {} },
	{ 68, kClassic, 0x0, 0x0, false, {} },
	{ 69, kFixed, 0, 0, false, { -1, true, kKeep, kKeep, kKeep } },
	{ 70, kIgnored, 0x0, 0x0, false, {} },
	{ 71, kIgnored, 0x0, 0x0, false, {} },
	{ 72, kIgnored, 0x0, 0x0, false, {} },
	{ 73, kClassic, 0x0, 0x0, true, {} },
	{ 74, kUnicode, 0x1, 0x1, true, {} },
	{ 75, kUnicode, 0x1, 0x0, true, {} },
	{ 76, kUnicode, 0x1, 0x0, true, {} },
	{ 77, kIgnored, 0x0, 0x0, false, {} },
	{ 78, kIgnored, 0x0, 0x0, false, {} },
	{ 79, kIgnored, 0x0, 0x0, false, {} },
	{ 81, kFixed, 0, 0, false, { kKeep, true, kKeep, kKeep, kKeep } },
	{ 82, kUnicode, 0x10, 0x40, false, {} },
	{ 83, kUnicode, 0x0, 0x0, false, {} },
	{ 84, kUnicode, 0x0, 0x0, false, {} },
	{ 85, kUnicode, 0x2, 0x0, false, {} },
	{ 87, kClassic, 0x0, 0x0, false, {} },
	{ 88, kClassic, 0x0, 0x0, false, {} },
	{ 89, kClassic, 0x0, 0x0, false, {} },
	{ 90, kClassic, 0x0, 0x0, false, {} },
	{ 91, kClassic, 0x0, 0x0, false, {} },
	{ 92, kClassic, 0x0, 0x0, false, {} },
	{ 93, kClassic, 0x0, 0x0, false, {} },
	{ 94, kUnicode, 0x0, 0x2, false, {} },
	{ 95, kClassic, 0x0, 0x0, false, {} },
	{ 96, kClassic, 0x0, 0x0, false, {} },
	{ 97, kClassic, 0x0, 0x0, false, {} },
	{ 100, kUnicode, 0x1, 0x0, false, {} },
	{ 101, kUnicode, 0x1, 0x0, false, {} },
	{ 104, kClassic, 0x0, 0x0, false, {} },
	{ 105, kClassic, 0x0, 0x0, false, {} },
	{ 112, kUnicode, 0x0, 0x0, false, {} },
	{ 113, kFixed, 0, 0, false, { -1, true, 0, 0, kKeep } },
	{ 114, kIgnored, 0x0, 0x0, false, {} },
	{ 115, kClassic, 0x0, 0x0, false, {} },
	{ 116, kUnicode, 0x0, 0x0, false, {} },
	{ 117, kUnicode, 0x1, 0x0, false, {} },
	{ 118, kUnicode, 0x0, 0x0, false, {} },
	{ 119, kFixed, 0, 0, false, { -1, false, kKeep, 10000, kKeep } },
	{ 120, kClassic, 0x0, 0x0, false, {} },
	{ 121, kIgnored, 0x0, 0x0, false, {} },
	{ 122, kClassic, 0x0, 0x0, false, {} },
	{ 123, kIgnored, 0x0, 0x0, false, {} },
	{ 124, kIgnored, 0x0, 0x0, false, {} },
	{ 125, kUnicode, 0x0, 0x0, false, {} },
	{ 126, kUnicode, 0x0, 0x0, false, {} },
	{ 127, kUnicode, 0x1, 0x0, false, {} },
	{ 128, kIgnored, 0x0, 0x0, false, {} },
	{ 129, kFixed, 0, 0, false, { kKeep, true, kKeep, kKeep, kKeep } },
	{ 130, kClassic, 0x0, 0x0, false, {} },
	{ 131, kUnicode, 0x0, 0x1, false, {} },
	{ 134, kClassic, 0x0, 0x0, false, {} },
	{ 135, kClassic, 0x0, 0x0, false, {} },
	{ 136, kClassic, 0x0, 0x0, false, {} },
	{ 137, kIgnored, 0x0, 0x0, false, {} },
	{ 138, kIgnored, 0x0, 0x0, false, {} },
	{ 139, kIgnored, 0x0, 0x0, false, {} },
	{ 140, kIgnored, 0x0, 0x0, false, {} },
	{ 141, kIgnored, 0x0, 0x0, false, {} },
	{ 142, kIgnored, 0x0, 0x0, false, {} },
	{ 143, kIgnored, 0x0, 0x0, false, {} },
	{ 144, kIgnored, 0x0, 0x0, false, {} },
	{ 145, kUnicode, 0x0, 0x0, false, {} },
	{ 146, kIgnored, 0x0, 0x0, false, {} },
	{ 147, kClassic, 0x0, 0x0, false, {} },
	{ 148, kClassic, 0x0, 0x0, false, {} },
	{ 153, kClassic, 0x0, 0x0, false, {} },
	{ 154, kIgnored, 0x0, 0x0, false, {} },
	{ 155, kIgnored, 0x0, 0x0, false, {} },
	{ 156, kClassic, 0x0, 0x0, false, {} },
	{ 157, kClassic, 0x0, 0x0, false, {} },
	{ 158, kUnicode, 0x2, 0x0, false, {} },
	{ 159, kClassic, 0x0, 0x0, false, {} },
	{ 160, kIgnored, 0x0, 0x0, false, {} },
	{ 161, kClassic, 0x0, 0x0, false, {} },
	{ 162, kClassic, 0x0, 0x0, false, {} },
	{ 163, kClassic, 0x0, 0x0, false, {} },
	{ 164, kFixed, 0, 0, false, { kKeep, false, -1, kKeep, kKeep } },
	{ 165, kClassic, 0x0, 0x0, false, {} },
	{ 166, kClassic, 0x0, 0x0, true, {} },
	{ 167, kUnicode, 0x7, 0x0, false, {} },
	{ 168, kFixed, 0, 0, false, { -2, false, kKeep, kKeep, kKeep } },
	{ 169, kBlock, 0x0, 0x1, false, {} },
	{ 172, kClassic, 0x0, 0x0, false, {} },
	{ 173, kClassic, 0x0, 0x0, false, {} },
	{ 176, kBlock, 0x0, 0x1, false, {} },
	{ 178, kClassic, 0x0, 0x0, false, {} },
	{ 179, kIgnored, 0x0, 0x0, false, {} },
	{ 180, kClassic, 0x0, 0x0, false, {} },
	{ 181, kIgnored, 0x0, 0x0, false, {} },
	{ 182, kIgnored, 0x0, 0x0, false, {} },
	{ 183, kClassic, 0x0, 0x0, false, {} },
	{ 184, kClassic, 0x0, 0x0, false, {} },
	{ 185, kUnicode, 0x0, 0x0, false, {} },
	{ 200, kClassic, 0x0, 0x0, false, {} },
	{ 201, kClassic, 0x0, 0x0, false, {} },
	{ 202, kClassic, 0x0, 0x0, false, {} },
	{ 203, kClassic, 0x0, 0x0, false, {} },
	{ 204, kClassic, 0x0, 0x0, false, {} },
	{ 205, kClassic, 0x0, 0x0, false, {} },
	{ 206, kUnicode, 0x0, 0x0, false, {} },
	{ 207, kClassic, 0x0, 0x0, false, {} },
	{ 208, kClassic, 0x0, 0x0, false, {} },
	{ 209, kClassic, 0x0, 0x0, false, {} },
	{ 210, kClassic, 0x0, 0x0, false, {} },
	{ 211, kUnicode, 0x0, 0x1, false, {} },
	{ 212, kUnicode, 0x1, 0x0, false, {} },
	{ 213, kClassic, 0x0, 0x0, false, {} },
	{ 214, kClassic, 0x0, 0x0, false, {} },
	{ 215, kIgnored, 0x0, 0x0, false, {} },
	{ 216, kIgnored, 0x0, 0x0, false, {} },
	{ 217, kClassic, 0x0, 0x0, false, {} },
	{ 218, kClassic, 0x0, 0x0, false, {} },
	{ 219, kClassic, 0x0, 0x0, false, {} },
	{ 220, kClassic, 0x0, 0x0, false, {} },
	{ 222, kClassic, 0x0, 0x0, false, {} },
	{ 223, kClassic, 0x0, 0x0, false, {} },
	{ 224, kClassic, 0x0, 0x0, false, {} },
	{ 225, kClassic, 0x0, 0x0, false, {} },
	{ 226, kClassic, 0x0, 0x0, false, {} },
	{ 227, kClassic, 0x0, 0x0, false, {} },
	{ 228, kClassic, 0x0, 0x0, false, {} },
	{ 229, kClassic, 0x0, 0x0, false, {} },
	{ 230, kClassic, 0x0, 0x0, false, {} },
	{ 231, kClassic, 0x0, 0x0, false, {} },
	{ 232, kClassic, 0x0, 0x0, false, {} },
	{ 233, kClassic, 0x0, 0x0, false, {} },
	{ 234, kClassic, 0x0, 0x0, false, {} },
	{ 235, kClassic, 0x0, 0x0, false, {} },
	{ 236, kClassic, 0x0, 0x0, false, {} },
	{ 237, kClassic, 0x0, 0x0, false, {} },
	{ 238, kClassic, 0x0, 0x0, false, {} },
	{ 239, kClassic, 0x0, 0x0, false, {} },
	{ 240, kClassic, 0x0, 0x0, false, {} },
	{ 241, kClassic, 0x0, 0x0, false, {} },
	{ 242, kClassic, 0x0, 0x0, false, {} },
	{ 243, kClassic, 0x0, 0x0, false, {} },
	{ 244, kClassic, 0x0, 0x0, false, {} },
	{ 245, kClassic, 0x0, 0x0, false, {} },
	{ 246, kClassic, 0x0, 0x0, false, {} },
	{ 247, kClassic, 0x0, 0x0, false, {} },
	{ 248, kClassic, 0x0, 0x0, false, {} },
	{ 249, kClassic, 0x0, 0x0, false, {} },
	{ 250, kClassic, 0x0, 0x0, false, {} },
	{ 251, kClassic, 0x0, 0x0, false, {} },
	{ 252, kClassic, 0x0, 0x0, false, {} },
	{ 253, kClassic, 0x0, 0x0, false, {} },
	{ 254, kClassic, 0x0, 0x0, false, {} },
	{ 255, kClassic, 0x0, 0x0, false, {} },
	{ 256, kClassic, 0x0, 0x0, false, {} },
	{ 257, kClassic, 0x0, 0x0, false, {} },
	{ 258, kClassic, 0x0, 0x0, false, {} },
	{ 259, kClassic, 0x0, 0x0, false, {} },
	{ 260, kClassic, 0x0, 0x0, false, {} },
	{ 261, kClassic, 0x0, 0x0, false, {} },
	{ 262, kClassic, 0x0, 0x0, false, {} },
	{ 263, kClassic, 0x0, 0x0, false, {} },
	{ 264, kUnicode, 0x10, 0x0, false, {} },
	{ 300, kClassic, 0x0, 0x0, false, {} },
	{ 301, kClassic, 0x0, 0x0, false, {} },
	{ 302, kClassic, 0x0, 0x0, false, {} },
	{ 303, kClassic, 0x0, 0x0, false, {} },
	{ 304, kIgnored, 0x0, 0x0, false, {} },
	{ 305, kClassic, 0x0, 0x0, false, {} },
	{ 306, kClassic, 0x0, 0x0, false, {} },
	{ 307, kClassic, 0x0, 0x0, false, {} },
	{ 308, kUnicode, 0x410, 0x0, false, {} },
	{ 309, kUnicode, 0x0, 0x50, false, {} },
	{ 310, kUnicode, 0x1, 0x0, false, {} },
	{ 311, kUnicode, 0x1, 0x0, false, {} },
	{ 312, kClassic, 0x0, 0x0, false, {} },
	{ 313, kClassic, 0x0, 0x0, false, {} },
	{ 314, kClassic, 0x0, 0x0, false, {} },
	{ 315, kClassic, 0x0, 0x0, false, {} },
	{ 316, kClassic, 0x0, 0x0, false, {} },
	{ 317, kClassic, 0x0, 0x0, false, {} },
	{ 318, kUnicode, 0x1, 0x1, false, {} },
	{ 319, kUnicode, 0x1, 0x0, false, {} },
	{ 320, kClassic, 0x0, 0x0, false, {} },
	{ 322, kClassic, 0x0, 0x0, false, {} },
	{ 323, kFixed, 0, 0, false, { 0, false, kKeep, kKeep, 1 } },
	{ 324, kClassic, 0x0, 0x0, false, {} },
	{ 325, kClassic, 0x0, 0x0, false, {} },
	{ 326, kClassic, 0x0, 0x0, false, {} },
	{ 327, kClassic, 0x0, 0x0, false, {} },
	{ 328, kClassic, 0x0, 0x0, false, {} },
	{ 329, kClassic, 0x0, 0x0, false, {} },
	{ 330, kClassic, 0x0, 0x0, false, {} },
	{ 331, kClassic, 0x0, 0x0, false, {} },
	{ 332, kClassic, 0x0, 0x0, false, {} },
	{ 333, kClassic, 0x0, 0x0, false, {} },
	{ 334, kFixed, 0, 0, false, { -1, false, 0, kKeep, kKeep } },
	{ 336, kClassic, 0x0, 0x0, false, {} },
	{ 337, kClassic, 0x0, 0x0, false, {} },
	{ 338, kClassic, 0x0, 0x0, false, {} },
	{ 339, kClassic, 0x0, 0x0, false, {} },
	{ 340, kClassic, 0x0, 0x0, false, {} },
	{ 341, kIgnored, 0x0, 0x0, false, {} },
	{ 342, kUnicode, 0x0, 0x0, false, {} },
	{ 343, kClassic, 0x0, 0x0, false, {} },
	{ 344, kIgnored, 0x0, 0x0, false, {} },
	{ 345, kIgnored, 0x0, 0x0, false, {} },
	{ 346, kUnicode, 0x0, 0x0, false, {} },
	{ 347, kClassic, 0x0, 0x0, false, {} },
	{ 348, kIgnored, 0x0, 0x0, false, {} },
	{ 351, kClassic, 0x0, 0x0, false, {} },
	{ 353, kClassic, 0x0, 0x0, false, {} },
	{ 354, kUnicode, 0x1, 0x0, false, {} },
	{ 355, kUnicode, 0x1, 0x0, false, {} },
	{ 356, kUnicode, 0x1, 0x0, false, {} },
	{ 357, kClassic, 0x0, 0x0, false, {} },
	{ 359, kClassic, 0x0, 0x0, false, {} },
	{ 360, kClassic, 0x0, 0x0, false, {} },
	{ 361, kClassic, 0x0, 0x0, false, {} },
	{ 362, kClassic, 0x0, 0x0, false, {} },
	{ 363, kClassic, 0x0, 0x0, false, {} },
	{ 379, kUnicode, 0x1, 0x0, false, {} },
	{ 380, kClassic, 0x0, 0x0, false, {} },
	{ 381, kClassic, 0x0, 0x0, false, {} },
	{ 382, kClassic, 0x0, 0x0, false, {} },
	{ 383, kClassic, 0x0, 0x0, false, {} },
	{ 384, kIgnored, 0x0, 0x0, false, {} },
	{ 385, kClassic, 0x0, 0x0, false, {} },
	{ 386, kFixed, 0, 0, false, { 1, false, kKeep, kKeep, kKeep } },
	{ 387, kFixed, 0, 0, false, { 1, false, kKeep, kKeep, kKeep } },
	{ 388, kFixed, 0, 0, false, { 1, false, kKeep, kKeep, kKeep } },
	{ 389, kFixed, 0, 0, false, { 1, false, kKeep, kKeep, kKeep } },
	{ 390, kFixed, 0, 0, false, { 1, false, kKeep, kKeep, kKeep } },
	{ 391, kFixed, 0, 0, false, { 1, false, kKeep, kKeep, kKeep } },
	{ 393, kClassic, 0x0, 0x0, false, {} },
	{ 394, kClassic, 0x0, 0x0, false, {} },
	{ 395, kClassic, 0x0, 0x0, false, {} },
	{ 396, kClassic, 0x0, 0x0, false, {} },
	{ 397, kClassic, 0x0, 0x0, false, {} },
	{ 398, kClassic, 0x0, 0x0, false, {} },
	{ 399, kClassic, 0x0, 0x0, false, {} },
	{ 400, kClassic, 0x0, 0x0, false, {} },
	{ 401, kClassic, 0x0, 0x0, false, {} },
	{ 403, kUnicode, 0x0, 0x1, false, {} },
	{ 404, kFixed, 0, 0, false, { 1, false, kKeep, kKeep, kKeep } },
	{ 405, kClassic, 0x0, 0x0, false, {} },
	{ 406, kClassic, 0x0, 0x0, false, {} },
	{ 407, kClassic, 0x0, 0x0, false, {} },
	{ 409, kClassic, 0x0, 0x0, false, {} },
	{ 410, kUnicode, 0x0, 0x0, false, {} },
	{ 411, kUnicode, 0x0, 0x0, false, {} },
	{ 412, kClassic, 0x0, 0x0, false, {} },
	{ 413, kClassic, 0x0, 0x0, false, {} },
	{ 414, kClassic, 0x0, 0x0, false, {} },
	{ 415, kIgnored, 0x0, 0x0, false, {} },
	{ 416, kClassic, 0x0, 0x0, false, {} },
	{ 417, kClassic, 0x0, 0x0, false, {} },
	{ 420, kClassic, 0x0, 0x0, false, {} },
	{ 421, kClassic, 0x0, 0x0, false, {} },
	{ 423, kFixed, 0, 0, false, { -1, false, kKeep, kKeep, kKeep } },
	{ 424, kClassic, 0x0, 0x0, false, {} },
	{ 425, kClassic, 0x0, 0x0, false, {} },
	{ 426, kClassic, 0x0, 0x0, false, {} },
	{ 427, kUnicode, 0x0, 0x0, false, {} },
	{ 428, kClassic, 0x0, 0x0, false, {} },
	{ 434, kClassic, 0x0, 0x0, false, {} },
	{ 437, kClassic, 0x0, 0x0, false, {} },
	{ 438, kClassic, 0x0, 0x0, false, {} },
	{ 439, kIgnored, 0x0, 0x0, false, {} },
	{ 440, kFixed, 0, 0, false, { 1, false, kKeep, kKeep, kKeep } },
	{ 443, kIgnored, 0x0, 0x0, false, {} },
	{ 444, kIgnored, 0x0, 0x0, false, {} },
	{ 447, kClassic, 0x0, 0x0, false, {} },
	{ 448, kClassic, 0x0, 0x0, false, {} },
	{ 500, kClassic, 0x0, 0x0, false, {} },
	{ 501, kClassic, 0x0, 0x0, false, {} },
	{ 502, kClassic, 0x0, 0x0, false, {} },
	{ 503, kClassic, 0x0, 0x0, false, {} },
	{ 504, kUnicode, 0x0, 0x0, false, {} },
	{ 505, kClassic, 0x0, 0x0, false, {} },
	{ 506, kClassic, 0x0, 0x0, false, {} },
	{ 507, kClassic, 0x0, 0x0, false, {} },
	{ 508, kUnicode, 0x1, 0x0, false, {} },
	{ 509, kUnicode, 0x0, 0x2, false, {} },
	{ 510, kClassic, 0x0, 0x0, false, {} },
	{ 511, kClassic, 0x0, 0x0, false, {} },
	{ 512, kClassic, 0x0, 0x0, false, {} },
	{ 513, kClassic, 0x0, 0x0, false, {} },
	{ 514, kClassic, 0x0, 0x0, false, {} },
	{ 515, kUnicode, 0x0, 0x50, false, {} },
	{ 516, kClassic, 0x0, 0x0, false, {} },
	{ 517, kClassic, 0x0, 0x0, false, {} },
	{ 518, kClassic, 0x0, 0x0, false, {} },
	{ 519, kClassic, 0x0, 0x0, false, {} },
	{ 520, kClassic, 0x0, 0x0, false, {} },
	{ 521, kClassic, 0x0, 0x0, false, {} },
	{ 522, kClassic, 0x0, 0x0, false, {} },
	{ 523, kClassic, 0x0, 0x0, false, {} },
	{ 526, kClassic, 0x0, 0x0, false, {} },
	{ 527, kClassic, 0x0, 0x0, false, {} },
	{ 528, kClassic, 0x0, 0x0, false, {} },
	{ 529, kClassic, 0x0, 0x0, false, {} },
	{ 530, kClassic, 0x0, 0x0, false, {} },
	{ 531, kClassic, 0x0, 0x0, false, {} },
	{ 533, kClassic, 0x0, 0x0, false, {} },
	{ 534, kClassic, 0x0, 0x0, false, {} },
	{ 535, kClassic, 0x0, 0x0, false, {} },
	{ 537, kClassic, 0x0, 0x0, false, {} },
	{ 538, kClassic, 0x0, 0x0, false, {} },
	{ 539, kClassic, 0x0, 0x0, false, {} },
	{ 540, kClassic, 0x0, 0x0, false, {} },
	{ 541, kClassic, 0x0, 0x0, false, {} },
	{ 542, kClassic, 0x0, 0x0, false, {} },
	{ 543, kClassic, 0x0, 0x0, false, {} },
	{ 544, kClassic, 0x0, 0x0, false, {} },
	{ 545, kClassic, 0x0, 0x0, false, {} },
	{ 546, kClassic, 0x0, 0x0, false, {} },
	{ 550, kClassic, 0x0, 0x0, false, {} },
	{ 552, kClassic, 0x0, 0x0, false, {} },
	{ 553, kClassic, 0x0, 0x0, false, {} },
	{ 556, kClassic, 0x0, 0x0, false, {} },
	{ 557, kClassic, 0x0, 0x0, false, {} },
	{ 558, kClassic, 0x0, 0x0, false, {} },
	{ 559, kUnicode, 0x0, 0x0, true, {} },
	{ 561, kFixed, 0, 0, false, { -1, true, kKeep, kKeep, kKeep } },
	{ 562, kClassic, 0x0, 0x0, false, {} },
	{ 563, kUnicode, 0x0, 0x1, false, {} },
	{ 564, kUnicodeCodeOnly, 0x1, 0x0, false, {} },
	{ 565, kClassic, 0x0, 0x0, false, {} },
	{ 566, kIgnored, 0x0, 0x0, false, {} },
	{ 567, kClassic, 0x0, 0x0, false, {} },
	{ 581, kClassic, 0x0, 0x0, false, {} },
	{ 582, kClassic, 0x0, 0x0, false, {} },
	{ 583, kIgnored, 0x0, 0x0, false, {} },
	{ 584, kClassic, 0x0, 0x0, false, {} },
	{ 585, kClassic, 0x0, 0x0, false, {} },
	{ 586, kClassic, 0x0, 0x0, false, {} },
	{ 587, kClassic, 0x0, 0x0, false, {} },
	{ 588, kClassic, 0x0, 0x0, false, {} },
	{ 589, kClassic, 0x0, 0x0, false, {} },
	{ 590, kClassic, 0x0, 0x0, false, {} },
	{ 591, kClassic, 0x0, 0x0, false, {} },
	{ 592, kIgnored, 0x0, 0x0, false, {} },
	{ 593, kFixed, 0, 0, false, { -108, false, kKeep, kKeep, kKeep } },
	{ 594, kClassic, 0x0, 0x0, false, {} },
	{ 595, kClassic, 0x0, 0x0, false, {} },
	{ 596, kIgnored, 0x0, 0x0, false, {} },
	{ 597, kClassic, 0x0, 0x0, false, {} },
	{ 598, kClassic, 0x0, 0x0, false, {} },
	{ 599, kClassic, 0x0, 0x0, false, {} },
	{ 600, kClassic, 0x0, 0x0, false, {} },
	{ 601, kIgnored, 0x0, 0x0, false, {} },
	{ 602, kBlock, 0x1, 0x0, false, {} },
	{ 603, kBlock, 0x1, 0x0, false, {} },
	{ 604, kBlock, 0x1, 0x0, false, {} },
	{ 605, kBlock, 0x1, 0x0, false, {} },
	{ 606, kClassic, 0x0, 0x0, false, {} },
	{ 607, kClassic, 0x0, 0x0, false, {} },
	{ 608, kClassic, 0x0, 0x0, false, {} },
	{ 609, kIgnored, 0x0, 0x0, false, {} },
	{ 610, kIgnored, 0x0, 0x0, false, {} },
	{ 611, kUnicode, 0x0, 0x0, false, {} },
	{ 655, kBlock, 0x4, 0x0, false, {} },
	{ 656, kBlock, 0x0, 0x1, false, {} },
	{ 657, kClassic, 0x0, 0x0, false, {} },
	{ 662, kClassic, 0x0, 0x0, false, {} },
	{ 672, kIgnored, 0x0, 0x0, false, {} },
	{ 673, kClassic, 0x0, 0x0, false, {} },
	{ 674, kClassic, 0x0, 0x0, false, {} },
	{ 677, kUnicode, 0x0, 0x0, false, {} },
	{ 678, kIgnored, 0x0, 0x0, false, {} },
	{ 679, kIgnored, 0x0, 0x0, false, {} },
	{ 680, kIgnored, 0x0, 0x0, false, {} },
	{ 681, kClassic, 0x0, 0x0, false, {} },
	{ 682, kClassic, 0x0, 0x0, false, {} },
	{ 683, kClassic, 0x0, 0x0, false, {} },
	{ 684, kClassic, 0x0, 0x0, false, {} },
	{ 685, kClassic, 0x0, 0x0, false, {} },
	{ 686, kClassic, 0x0, 0x0, false, {} },
	{ 687, kClassic, 0x0, 0x0, false, {} },
	{ 688, kClassic, 0x0, 0x0, false, {} },
	{ 689, kClassic, 0x0, 0x0, false, {} },
	{ 690, kClassic, 0x0, 0x0, false, {} },
	{ 691, kClassic, 0x0, 0x0, false, {} },
	{ 692, kClassic, 0x0, 0x0, false, {} },
	{ 693, kClassic, 0x0, 0x0, false, {} },
	{ 694, kClassic, 0x0, 0x0, false, {} },
	{ 695, kClassic, 0x0, 0x0, false, {} },
	{ 696, kClassic, 0x0, 0x0, false, {} },
	{ 697, kUnicode, 0x10, 0x40, false, {} },
	{ 698, kUnicode, 0x0, 0x0, false, {} },
	{ 711, kClassic, 0x0, 0x0, false, {} },
	{ 712, kClassic, 0x0, 0x0, false, {} },
	{ 713, kClassic, 0x0, 0x0, false, {} },
	{ 714, kClassic, 0x0, 0x0, false, {} },
	{ 715, kClassic, 0x0, 0x0, false, {} },
	{ 716, kClassic, 0x0, 0x0, false, {} },
	{ 717, kClassic, 0x0, 0x0, false, {} },
	{ 719, kClassic, 0x0, 0x0, false, {} },
};

// Finds the row of a selector, or null when the table has none. The search relies on ascending
// selectors with no number twice: a row added out of order could be missed, or hide others from
// the search, and of two rows with one number only the first would be found.
const ClassicRouteRow* FindClassicRoute(int16_t inSelector)
{
	const auto* end = std::end(kClassicRoutes);
	// Gives the first row whose selector is not below the one asked for, which need not be the
	// same number: 21 has no row, and the search stops at the row for 23.
	const auto* row = std::lower_bound(std::begin(kClassicRoutes), end, inSelector, [](const ClassicRouteRow& inRow, int16_t inValue) { return inRow.fSelector < inValue; });
	// The test against end comes first, because a selector above the last row, such as 720, leaves
	// nothing to read. The second test turns the near hit of a gap into null, and likewise a
	// negative selector, which lands on the first row.
	return row != end && row->fSelector == inSelector ? row : nullptr;
}

// Writes only the slots the answer names, so the others keep what the caller put in them. For
// selector 334 that means error -1 and long1 0, while handle, long2 and byte1 are not touched.
void ApplyFixedAnswer(const FixedAnswer& inAnswer, ClassicParamBlock& ioBlock)
{
	// Only the pointer in the block is overwritten; what it referred to is not freed here.
	if (inAnswer.fClearHandle)
		ioBlock.handle = nullptr;
	if (inAnswer.fLong1 != kKeep)
		ioBlock.long1 = inAnswer.fLong1;
	if (inAnswer.fLong2 != kKeep)
		ioBlock.long2 = inAnswer.fLong2;
	// The narrowing comes after the test on purpose: once cut to eight bits, kKeep would be 0 and
	// could not be told from a real 0.
	if (inAnswer.fByte1 != kKeep)
		ioBlock.byte1 = uint8_t(inAnswer.fByte1);
	// The values in the table fit in 16 bits, so the cast keeps them, as with -108 for selector
	// 593.
	if (inAnswer.fError != kKeep)
		ioBlock.error = int16_t(inAnswer.fError);
}

// A Unicode handler reached from the classic call: the texts in, the handler, the results out
// (the classic part always comes back, the texts the out-flags name).
void RunThroughUnicode(const ClassicRouteRow& inRow, SelectorHandler inHandler, PluginCall& ioClassic, PluginCall& ioUnicode)
{
	// Has to come first, as the handler sees only ioUnicode: a text whose bit is missing from the
	// in-flags is not asked for here.
	ConvertClassicToUnicode(ioClassic, ioUnicode, inRow.fInFlags);
	// The handler works on the Unicode call and does not get the classic one, so what it answers
	// reaches the caller only through the step after it.
	inHandler(ioUnicode);
	// Copies the single error value and leaves the rest of the classic block as the caller filled
	// it, even where the handler changed its own block. On the other routes the conversion runs
	// even with out-flags 0, because it also brings back the classic part.
	if (inRow.fRoute == kUnicodeCodeOnly)
		ioClassic.Classic().error = ioUnicode.Unicode().classic.error;
	else
		ConvertUnicodeToClassic(ioClassic, ioUnicode, inRow.fOutFlags);
	// A block made of the classic one is the host's: the text record it still holds (made from
	// a handle on the way in, or by the handler) goes with it.
	if (ioUnicode.fFromClassic) {
		// Must stay behind the conversion above, which still takes the Unicode call with its text
		// record. When fFromClassic is false the record is left alone.
		ReleaseInlineString(ioUnicode.Unicode().uniString);
		// The release drops one reference but leaves the pointer in the record. Emptying it keeps
		// a later release of the same record from counting down a second time, since a record with
		// null characters is skipped.
		ClearInlineString(ioUnicode.Unicode().uniString);
	}
}

} // namespace

// Serves one call. The order of the tests matters: the design check precedes the one for unknown
// selectors, and the routes that need no handler are settled before one is looked up. Both the
// selector and the block come from ioClassic, and the errors set here go into that block;
// ioUnicode is used only on the converting routes.
void DispatchClassicSelector(PluginCall& ioClassic, PluginCall& ioUnicode)
{
	ClassicParamBlock& block = ioClassic.Classic();
	const ClassicRouteRow* row = FindClassicRoute(ioClassic.fSelector);
	// Returns without an error code, so the caller sees its block unchanged. The process is asked
	// about only when the row has the flag set.
	if (row && row->fRefusedInDesign && IsInDesignProcess())
		return;
	// A missing row ends here even if a handler is registered for the number, so a new selector
	// needs its row in the table as well as its handler. The null test must come first, as the
	// route is read through the row.
	if (!row || row->fRoute == kUnknown) {
		block.error = -1;
		return;
	}
	if (row->fRoute == kIgnored)
		return;
	// Comes before the handler lookup, so a fixed selector needs no handler and cannot end in the
	// -1 given for a missing one.
	if (row->fRoute == kFixed) {
		ApplyFixedAnswer(row->fFixed, block);
		return;
	}
	const SelectorHandler handler = FindSelectorHandler(ioClassic.fSelector);
	// A row alone is not enough: without a handler the caller gets the same -1 as for an unknown
	// selector, and no conversion has been started that would need undoing.
	if (!handler) {
		block.error = -1;
		return;
	}
	// What remains at this point are kClassic and the three converting routes. ioUnicode is not
	// touched for kClassic, so nothing has to be released afterwards.
	if (row->fRoute == kClassic)
		handler(ioClassic);
	else
		RunThroughUnicode(*row, handler, ioClassic, ioUnicode);
}
