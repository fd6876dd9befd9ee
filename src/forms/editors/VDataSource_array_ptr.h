#pragma once

// One use of a control's array source, on the stack: the control's source is acquired when
// the holder is made and given back when it goes (the last user deletes it, writing back what
// changed).

class VDataSource_array;
class VFormObject_Control;

class VDataSource_array_ptr {
public:
	explicit VDataSource_array_ptr(const VFormObject_Control& inControl);
	~VDataSource_array_ptr();
	VDataSource_array_ptr(const VDataSource_array_ptr&) = delete;
	VDataSource_array_ptr& operator=(const VDataSource_array_ptr&) = delete;

	VDataSource_array* Get() const { return fArray; }
	VDataSource_array* operator->() const { return fArray; }

private:
	const VFormObject_Control& fControl; // outlives the holder
	VDataSource_array* fArray;     // the control's
};
