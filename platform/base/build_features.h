#pragma once
// Facts about how this program was built that change what it may do at run time.

namespace base {

// AddressSanitizer reserves terabytes of address space for its shadow memory and limits memory
// through its own allocator, so address-space limits cannot apply to a program built with it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif

}  // namespace base
