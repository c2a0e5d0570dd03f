/* pow and fma for the Windows builds, with glibc's x86-64 bits: each call goes
   to the build of musl's code that glibc's libm would have chosen on this
   processor (see README). glibc chooses the FMA build where the processor has
   FMA and AVX2 and the operating system saves the AVX registers. The choice is
   made on the first call, reads no floating-point state and changes none. */
#include <cpuid.h>
#include <stdatomic.h>
#include <stdint.h>

double velmora_pow_fma(double x, double y);
double velmora_pow_generic(double x, double y);
double velmora_fma_fma(double x, double y, double z);
double velmora_fma_generic(double x, double y, double z);

enum { choice_unknown, choice_generic, choice_fma };
static atomic_int choice = choice_unknown;

static int fma_and_avx2_usable(void)
{
	unsigned a, b, c, d;
	if (!__get_cpuid(1, &a, &b, &c, &d))
		return 0;
	const unsigned fma = 1u << 12, osxsave = 1u << 27, avx = 1u << 28;
	if ((c & (fma | osxsave | avx)) != (fma | osxsave | avx))
		return 0;
	unsigned xcr0_low, xcr0_high;
	__asm__ ("xgetbv" : "=a" (xcr0_low), "=d" (xcr0_high) : "c" (0));
	const unsigned sse_and_avx_state = 0x6;
	if ((xcr0_low & sse_and_avx_state) != sse_and_avx_state)
		return 0;
	const unsigned avx2 = 1u << 5;
	return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & avx2);
}

static int chosen(void)
{
	int c = atomic_load_explicit(&choice, memory_order_relaxed);
	if (c == choice_unknown) {
		c = fma_and_avx2_usable() ? choice_fma : choice_generic;
		atomic_store_explicit(&choice, c, memory_order_relaxed);
	}
	return c;
}

double pow(double x, double y)
{
	return chosen() == choice_fma ? velmora_pow_fma(x, y) : velmora_pow_generic(x, y);
}

double fma(double x, double y, double z)
{
	return chosen() == choice_fma ? velmora_fma_fma(x, y, z) : velmora_fma_generic(x, y, z);
}
