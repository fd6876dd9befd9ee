#pragma once

// A method's tokenized code as text lines: each token line rendered, indented by one tab per
// open block; lines whose first token is the "%attributes" comment are left out. What the
// method code commands export below their attributes line and what qzapp extract writes.

#include "platform/base/VString.h"

#include <cstdint>
#include <vector>

class ICodeDatabase;
class VQzTokens;

// inShowReferences: every command written as its name, ":C" and its number. Table and field
// names come from inDatabase (null: the host code database).
void RenderMethodCodeLines(const VQzTokens* inTokens, int16_t inDefaultTable, bool inShowReferences, std::vector<ulmo::VString>& outLines, const ICodeDatabase* inDatabase = nullptr);
// The nesting of a line by the kind of its first token: where the line itself is printed and
// the level after it, from the level before it.
void GetLineIndentation(uint8_t inFirstKind, int32_t inLevel, int32_t& outLineLevel, int32_t& outNextLevel);
