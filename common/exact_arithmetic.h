#pragma once
// The results are defined to the bit, so every rounding point written in the
// code must stay a rounding point whatever flags a build passes: mex,
// mkoctfile, a distribution's CXXFLAGS or -march=native must not fuse a
// multiply and an add into one fused multiply-add (one rounding instead of
// two) nor reorder or rewrite floating-point expressions. The build files
// pass -ffp-contract=off (/fp:precise) as well; this header makes the sources
// keep it on their own. It is the first line of every file of the cores, so
// that the setting covers every function of a translation unit that comes
// after it, the library headers included later among them.
//
// The pragmas stay in force to the end of the translation unit on purpose.
// With GCC, a function under other optimisation options than its caller is
// not inlined into it (always_inline functions, such as Highway's, are, and
// then follow the caller's options); code defined after this line shares one
// set of options, and with -ffp-contract=off on the command line that set is
// the command line's own, so nothing changes for inlining at all.

#if defined(__FAST_MATH__)
// -ffast-math also makes the compiler assume there are no NaN or Inf and,
// when it links a program, flushes subnormal numbers to zero for the whole
// process; no pragma can undo that.
#error "the warp modules give defined results only without -ffast-math (or -Ofast)"
#endif

#if defined(__clang__)
// float_control(precise, on) turns contraction back to "on", so it comes
// first. Clang honours these pragmas against its default and -ffp-contract=on;
// an explicit -ffp-contract=fast overrides every pragma in clang, so the build
// files still pass -ffp-contract=off.
#pragma float_control(precise, on)
#pragma clang fp contract(off)
#elif defined(_MSC_VER)
#pragma float_control(precise, on)
#pragma fp_contract(off)
#elif defined(__GNUC__)
// GCC ignores the standard FP_CONTRACT pragma in C++ but takes these as if
// given on the command line after every other option.
#pragma GCC optimize("fp-contract=off", "no-fast-math")
#endif
