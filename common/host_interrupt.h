#pragma once
#include "common/exact_arithmetic.h"

// Whether the host has an interrupt (Ctrl-C) pending, for a call's
// call_work (common/call_work.h): polled from the calling thread between
// tiles. Included by the host modules after mex.h, which tells the hosts
// apart.
//
// Octave: its public quit.h holds the interrupt state, set when Ctrl-C is
// caught. The call takes the interrupt over, clearing the state, and ends
// with its own error, which the prompt then shows.
// MATLAB: utIsInterruptPending, which MATLAB's libut exports but no MATLAB
// header declares; declared weak (on ELF systems) so that a module loads
// where it is missing, and then nothing interrupts a call.

#if defined(HAVE_OCTAVE)
#include <octave/quit.h>

inline bool host_interrupt_pending(void*)
{
    if (octave_interrupt_state > 0) {
        octave_interrupt_state = 0;
        return true;
    }
    return false;
}
#elif defined(MATLAB_MEX_FILE) && defined(__linux__)
extern "C" bool utIsInterruptPending(void) __attribute__((weak));

inline bool host_interrupt_pending(void*)
{
    return utIsInterruptPending != nullptr && utIsInterruptPending();
}
#else
inline bool host_interrupt_pending(void*)
{
    return false;
}
#endif

#include "common/call_work.h"

// The work of a call asking for `threads` threads, interrupted by the host.
inline call_work host_call_work(int32_t threads)
{
    call_work work;
    work.threads = threads;
    work.interrupt_pending = host_interrupt_pending;
    return work;
}
