#pragma once

#include "data/files/callback_registry.h"

// Runs a request between the two passes over the callbacks of a registration: the block's own, or its primary file's.
int RunCallbacks(RegistrationPtr registration, int request, RequestBlock& block, const RequestWord* arguments);
