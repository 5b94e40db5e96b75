/*
 * Computes MD5 and SHA-256 digests through OpenSSL's EVP interface, with one update over the whole
 * input.
 */
#include "platform/base/digest.h"

#include <openssl/evp.h>

#include <memory>

namespace base {

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* kind, std::string_view bytes) {
  // The array starts zero-filled, so when the context cannot be made or a step fails, the caller
  // gets zero bytes.
  std::array<std::uint8_t, N> out{};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned int len = 0;
  if (ctx && EVP_DigestInit_ex(ctx.get(), kind, nullptr) == 1 &&
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) == 1) {
    EVP_DigestFinal_ex(ctx.get(), out.data(), &len);
  }
  return out;
}

}  // namespace

std::array<std::uint8_t, 16> md5(std::string_view bytes) { return digest<16>(EVP_md5(), bytes); }
std::array<std::uint8_t, 32> sha256(std::string_view bytes) { return digest<32>(EVP_sha256(), bytes); }

}  // namespace base
