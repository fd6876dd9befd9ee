#pragma once

// The action states an edit view sets, looked up by action name, and the handler that sets
// them when the view has no editor: the forms layer's state collection and action handlers
// stand behind them.

class IEditActionStates {
public:
	virtual ~IEditActionStates() = default;
	// False when the collection holds no state of the action (nothing is set then).
	virtual bool SetEditActionEnabled(const char* inAction, bool inEnabled) = 0;
};

class IEditActionParent {
public:
	virtual ~IEditActionParent() = default;
	virtual void UpdateEditActionStates(IEditActionStates& ioStates) = 0;
};
