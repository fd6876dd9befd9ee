/*
 * Keeps the current token together with its offset and the offset of the next one, and treats a
 * null buffer as the end of the walk.
 */
#include "language/tokens/VQzTokenIterator.h"

VQzTokenIterator::VQzTokenIterator(MemHandle inBuffer)
	: fBuffer(inBuffer)
{
	ReadCurrent();
}

void VQzTokenIterator::ReadCurrent()
{
	if (!fBuffer) {
		fToken.SetKind(TokenEnd);
		return;
	}
	if (ReadNextToken(fBuffer, fToken, fNextOffset) != 0)
		fError = -1;
}

void VQzTokenIterator::Next()
{
	fOffset = fNextOffset;
	ReadCurrent();
}

void VQzTokenIterator::SeekTo(int16_t inOffset)
{
	fOffset = fNextOffset = inOffset;
	ReadCurrent();
}
