// The game seeds rand() from the clock's second before each draw and takes
// the first number after it. The browser's C library draws that number as
// a multiple of the seed, whose low bits then repeat every few seconds: a
// game would see three colours, and the same one for rounds on end. So the
// seed is mixed first (a 32-bit hash spreads neighbouring seconds over the
// whole range), and rand() itself stays the C library's. Linked with
// -Wl,--wrap=srand.
#include <cstdint>

extern "C" {

// The linker's names for the C library's srand and ours in its place.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
void __real_srand(unsigned semente);

void __wrap_srand(unsigned semente) {
    std::uint32_t h = semente;
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    __real_srand(h);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

}  // extern "C"
