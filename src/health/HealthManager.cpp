/*
 * Hands out the binding state as a singleton of the current Process.
 */
#include "health/HealthManager.h"

#include "platform/runtime/Process.h"

HealthManager& HealthManager::shareInstance() { return platform::Process::current().singleton<HealthManager>(); }
