// Counts the heap allocations that a piece of code makes, through replaced global operator new.
#pragma once

#include <functional>

// The number of operator new calls on this thread while fn runs.
long CountAllocations(const std::function<void()>& fn);
