// Standard output as vexo writes it: through the C library's stream, like std::cout, but a
// write that fails keeps the system's reason. A result that never reached its reader (a full
// disk, a device that takes nothing) is an error to report, not a success.
#pragma once

#include <streambuf>
#include <string>

namespace Vexo {

class StandardOutput : public std::streambuf {
 public:
  // Why the first write that failed did so ("No space left on device"); empty while none has.
  [[nodiscard]] const std::string& Failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool Failed();
  std::string failure_;
};

}  // namespace Vexo
