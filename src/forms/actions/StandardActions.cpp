/*
 * Defines the action name constants and takes action strings apart. ParseActionString gives the
 * part before "?", and ParseActionParameters fills a map from the part after it; the other
 * functions build on these two. Positions in a VString count from 1, so a search result of 0 means
 * "not found" throughout.
 */
#include "forms/actions/StandardActions.h"

using namespace ulmo;

namespace StandardActions {
// Expands the same lists as the header's extern declarations, which give these constants external
// linkage. A name added to a list is thereby declared and defined at once.
#define QZ_DEFINE_ACTION_NAME(inName, inText) const VString inName(inText);
QZ_FORM_ACTION_NAMES(QZ_DEFINE_ACTION_NAME)
QZ_DOCUMENT_ACTION_NAMES(QZ_DEFINE_ACTION_NAME)
QZ_ENTITY_ACTION_NAMES(QZ_DEFINE_ACTION_NAME)
QZ_ACTION_KEY_NAMES(QZ_DEFINE_ACTION_NAME)
#undef QZ_DEFINE_ACTION_NAME
const VString kEmptyAction;
} // namespace StandardActions

VString ParseActionString(const VString& inAction)
{
	VIndex question = inAction.FindUniChar(UniChar('?'));
	if (question == 0)
		return inAction;
	// For "fontSize?value=12pt" the "?" is at 9, so characters 1 to 8 are the name.
	return inAction.GetSubString(1, question - 1);
}

size_t ParseActionParameters(const VString& inAction, ActionParameterMap& ioParameters)
{
	VIndex question = inAction.FindUniChar(UniChar('?'));
	if (question == 0)
		return 0;
	VString rest = inAction.GetSubString(question + 1, inAction.GetLength() - question);
	// Each pass cuts one pair off the front: "a=1&b=2" yields "a=1" and leaves "b=2". The last
	// pair has no "&" and empties the rest, which ends the loop.
	while (!rest.IsEmpty()) {
		VString pair;
		VIndex ampersand = rest.FindUniChar(UniChar('&'));
		if (ampersand > 0) {
			pair = rest.GetSubString(1, ampersand - 1);
			rest = rest.GetSubString(ampersand + 1, rest.GetLength() - ampersand);
		} else {
			pair = rest;
			rest.Clear();
		}
		VIndex equals = pair.FindUniChar(UniChar('='));
		if (equals == 0)
			continue;
		// The split is at the first "=", so "value=a=b" gives the text "a=b". emplace also keeps
		// keys the caller had already put in the map.
		ioParameters.emplace(pair.GetSubString(1, equals - 1), pair.GetSubString(equals + 1, pair.GetLength() - equals));
	}
	return ioParameters.size();
}

namespace {

// The text of "value", else of "index"; null when neither is there.
const VString* FindValueParameter(const ActionParameterMap& inParameters)
{
	static const VString sValueKey("value");
	static const VString sIndexKey("index");
	auto found = inParameters.find(sValueKey);
	if (found == inParameters.end())
		found = inParameters.find(sIndexKey);
	// The pointer leads into the caller's map and is valid only as long as that map.
	return found == inParameters.end() ? nullptr : &found->second;
}

} // namespace

bool GetActionParameterText(const VString& inAction, VString& outText)
{
	ActionParameterMap parameters;
	if (ParseActionParameters(inAction, parameters) == 0)
		return false;
	const VString* found = FindValueParameter(parameters);
	if (!found)
		return false;
	outText = *found;
	return true;
}

bool GetActionParameterLong(const VString& inAction, sLONG& outValue)
{
	ActionParameterMap parameters;
	if (ParseActionParameters(inAction, parameters) == 0)
		return false;
	const VString* found = FindValueParameter(parameters);
	if (!found)
		return false;
	outValue = found->GetLong();
	return true;
}

size_t SplitActionPath(const VString& inAction, VectorOfVString& ioSegments)
{
	VString name = ParseActionString(inAction);
	// Works on the name only, so a "/" among the parameters does not split.
	// "section/name/showDialog" appends "section" and "name"; the remaining "showDialog" is not
	// appended.
	for (VIndex slash = name.FindUniChar(UniChar('/')); slash > 0; slash = name.FindUniChar(UniChar('/'))) {
		if (slash > 1)
			ioSegments.push_back(name.GetSubString(1, slash - 1));
		name = name.GetSubString(slash + 1, name.GetLength() - slash);
	}
	return ioSegments.size();
}

bool SameActionName(const VString& inFirst, const VString& inSecond)
{
	return ParseActionString(inFirst).EqualToStringRaw(ParseActionString(inSecond));
}
