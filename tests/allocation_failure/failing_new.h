// A global operator new that fails on request, for the tests of what a reader
// does when memory runs out. Every form of operator new and delete in this
// executable passes through to malloc and free; armed, the new forms throw
// std::bad_alloc (the nothrow forms answer null) at the allocation asked for.
// Only allocations of the thread that armed it count, so a device's or a
// library's threads neither use up nor take the failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

// Which allocations the counts below take in: every one, or only those of
// the forms that throw (the nothrow forms answer null, which their callers
// test for themselves).
enum class CountedForms : uint8_t { kEvery, kThrowing };

// Counts the calling thread's allocations from now on and fails none.
void countAllocations(CountedForms forms = CountedForms::kEvery);
// The n-th counted allocation of the calling thread from now (1 for the next)
// fails; the others go through.
void failAllocationNumber(uint64_t n, CountedForms forms = CountedForms::kEvery);
// Every allocation of the calling thread of at least bytes fails from now on.
void failAllocationsFrom(size_t bytes);
// Back to plain allocation. Answers how many allocations were counted since
// the arming.
uint64_t disarmAllocations();
// Whether an armed failure has been given since the arming.
bool allocationFailureGiven();

}  // namespace kro
