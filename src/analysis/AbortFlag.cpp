/*
 * Each new thread starts with no abort flag and cap 8, whatever its creator had set.
 */
#include "analysis/AbortFlag.h"

thread_local const std::atomic<bool>* qvelAbortFlag = nullptr;
thread_local int gParallelCap = 8;
