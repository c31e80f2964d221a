/*
 * Hands each write straight to the C library's stdout, keeping no buffer of its own. The overrides
 * clear errno before their call, so that Failed does not record a reason left by something
 * earlier.
 */
#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace Vexo {

bool StandardOutput::Failed() {
  const int error = errno;
  // Only the first failure is kept; later ones often just follow from it.
  if (failure_.empty()) {
    failure_ = error != 0 ? std::generic_category().message(error) : "the write failed";
  }
  return true;
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
  // eof here means there is no character to write; returning eof would signal a failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  errno = 0;
  if (std::fputc(traits_type::to_char_type(c), stdout) == EOF && Failed()) return traits_type::eof();
  return c;
}

std::streamsize StandardOutput::xsputn(const char* text, std::streamsize count) {
  errno = 0;
  const std::size_t written = std::fwrite(text, 1, static_cast<std::size_t>(count), stdout);
  if (written < static_cast<std::size_t>(count)) Failed();
  return static_cast<std::streamsize>(written);
}

int StandardOutput::sync() {
  errno = 0;
  if (std::fflush(stdout) != 0 && Failed()) return -1;
  return 0;
}

}  // namespace Vexo
