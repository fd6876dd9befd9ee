#pragma once

// References in the texts forms and windows show: "<name>" or "<name;format>" stands for the
// value of what it names, formatted: a process variable (an interprocess one after its
// prefix), or, while a database is open, a field, "[table]field" naming the table by name or
// number; a "?" before the name gives the field's (or the table's) name instead of its value.

#include "platform/base/VString.h"

#include <functional>

class VDBLanguageContext;
class VDBQzTableProxy;

// Whether a "<" has a ">" somewhere after it.
bool ContainsTextReference(const ulmo::VString& inText);
// The "<" followed by a ">", each ">" counted once.
ulmo::sLONG CountTextReferences(const ulmo::VString& inText);
// Removes every "<" up to the next ">", both included.
void StripTextReferences(ulmo::VString& ioText);

// Replaces the references one at a time, the first "<" with its matching ">" ("<" inside one
// nests), each by what inValueOf gives for the text between them (nothing for an empty one);
// a value may hold references of its own, expanded in turn. After five rounds for each
// reference the text held, what is left of them is removed.
void ExpandTextReferences(ulmo::VString& ioText, const std::function<void(const ulmo::VString& inReference, ulmo::VString& outValue)>& inValueOf);

// The references resolved in the context: fields of inDefaultTable (may be null) when no
// table is named. Nothing reaches the user: an error raised meanwhile (a format naming what
// does not exist) is dropped. Without a context every reference is removed.
void ResolveTextReferences(VDBLanguageContext* inContext, ulmo::VString& ioText, VDBQzTableProxy* inDefaultTable);
