/*
 * Forgets calls and results, clears the subclass's own state, then writes back the start values
 * and emits their notify signals.
 */
#include "FakeObject.h"

void FakeObject::fakeReset()
{
    state_.clearCalls();
    state_.clearResults();
    resetOwnState();
    state_.restoreDefaults(this);
}
