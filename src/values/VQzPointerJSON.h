#pragma once

// Pointers as JSON objects: a pointer is the implementation of the object that holds it,
// so objects and collections can keep pointers and give the same pointer back. Field and
// table pointers are stored in binary JSON buffers under the signature "Qptr".

#include "values/VQzPointer.h"

#include "platform/base/VJSONObject.h"

// A new object (one reference) whose implementation is the pointer; null without a pointer.
ulmo::VJSONObject* MakeJSONObjectFromPointer(VQzPointer* inPointer);
// A new object (one reference) for a 42-byte pointer descriptor; null for an empty one.
ulmo::VJSONObject* MakeJSONObjectForPointer(const void* inDescriptor);
ulmo::VJSONObject* MakeJSONObjectFromPointerRecord(const void* inDescriptor);
// The pointer behind an object (no reference added); null for any other object.
VQzPointer* GetPointerFromJSONObject(const ulmo::VJSONObject* inObject);

// Reads the "Qptr" payload: exactly six bytes, a zero word, the table and the field number.
// Any other payload fails with VE_BAD_OBJECT_PAYLOAD; a table or field the structure
// doesn't have gives null without error.
ulmo::IJSONObject* ReadPointerFromJSONBuffer(const void* inData, ulmo::VSize inSize, ulmo::VError& outError);
// Registers that reader with the JSON object factory (done once when the program loads).
void RegisterPointerJSONCreator();
