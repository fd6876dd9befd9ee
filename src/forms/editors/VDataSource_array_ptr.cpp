/*
 * Binds the control first and acquires the source through it, then releases through that same
 * reference, once per holder.
 */
#include "forms/editors/VDataSource_array_ptr.h"

#include "forms/objects/VFormObject_Control.h"

VDataSource_array_ptr::VDataSource_array_ptr(const VFormObject_Control& inControl)
	: fControl(inControl)
	, fArray(inControl.AcquireArraySource())
{}

VDataSource_array_ptr::~VDataSource_array_ptr() { fControl.ReleaseArraySource(); }
