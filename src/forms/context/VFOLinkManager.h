#pragma once

// The list boxes of one form linked by a key: they scroll together and show the same rows.
// The form context owns one manager per key; the members are objects of that context, not
// owned, in the order they joined.

#include <cstdint>
#include <vector>

class VFormObject;

class VFOLinkManager {
public:
	explicit VFOLinkManager(int32_t inKey)
		: fKey(inKey)
	{}
	VFOLinkManager(const VFOLinkManager&) = delete;
	VFOLinkManager& operator=(const VFOLinkManager&) = delete;

	int32_t GetKey() const { return fKey; }
	const std::vector<VFormObject*>& GetMembers() const { return fMembers; }
	void AddMember(VFormObject* inObject);
	// An object that goes leaves its link.
	void RemoveMember(VFormObject* inObject);

	// Every list box member takes the largest row height, the smallest row count and the
	// smallest vertical position of the members.
	void SyncLinkedListBoxes();
	// To every list box member: the row selected (a negative row does nothing).
	void ForwardRowToMembers(int32_t inRow);
	// The view scrolled to the positions (a negative one keeps its axis).
	void ForwardViewToMembers(int32_t inHorizontal, int32_t inVertical, int32_t inRedraw);
	// Whether a member shows the row of the column (wholly when inWholly is not 0).
	bool TestMembers(int32_t inColumn, int32_t inRow, int32_t inWholly);
	// Whether the row is selected, by the last list box member; false without one.
	bool ForwardQueryToMembers(int32_t inRow);

private:
	std::vector<VFormObject*> fMembers;
	int32_t fKey;
};
