/*
 * Owns one descriptor, a negative value standing for none; copying is deleted because a copy would
 * close it a second time.
 */
#pragma once

// A file descriptor closed when it goes.

#include <unistd.h>

class StDescriptor {
public:
	explicit StDescriptor(int inFD = -1)
		: fFD(inFD)
	{}
	~StDescriptor() { Reset(-1); }
	StDescriptor(const StDescriptor&) = delete;
	StDescriptor& operator=(const StDescriptor&) = delete;
	int Get() const { return fFD; }
	void Reset(int inFD)
	{
		if (fFD >= 0)
			::close(fFD);
		fFD = inFD;
	}

private:
	int fFD;
};
