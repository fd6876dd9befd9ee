#pragma once

// Helpers of the object-syntax tests: compact descriptions of trees and token buffers, and
// methods tokenized against the test catalogue.

#include "language/objectsyntax/VQzParser.h"
#include "values/tokens/VQzTokens.h"

#include <initializer_list>
#include <string>

// Node kinds and payloads with the children in parentheses; "!" marks a statement end.
// Lists are "List", object calls "Call", sequences "Seq", argument lists "Args", member and
// element accesses "Access" and "Index", member tokens ".name", commands "cmdN", operators
// "opN", assignments ":=", local variables their name, literals their text.
std::string DescribeTree(const VQzParseTreeNode* inNode);
// The same words for each token of each buffer, buffers separated by " | ".
std::string DescribeTokens(const VQzTokens* inTokens);

// The lines as a method tokenized with object notation on (the caller releases it).
VQzTokens* TokenizeMethod(std::initializer_list<const char*> inLines);
