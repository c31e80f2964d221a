// The status codes in words, and the library's version.
#include "Codes.h"
#include "Guard.h"

namespace {

using namespace VexoLib::codes;

// The families that carry the library's own codes keep their numbers.
static_assert(VEXO_LAST_ERROR_BASE + kQueryTimedOut == VEXO_E_QUERY_TIMEOUT &&
              VEXO_LAST_ERROR_BASE + kCannotOpen == VEXO_E_OPEN_FAILED &&
              VEXO_LAST_ERROR_BASE + kQueryWriteFailed == VEXO_E_QUERY_WRITE_FAILED &&
              VEXO_LAST_ERROR_BASE + kQueryReadFailed == VEXO_E_QUERY_READ_FAILED &&
              VEXO_LAST_ERROR_BASE + kUnusable == VEXO_E_UNUSABLE);

// "1.1.0" as three numbers, at compile time.
struct Version {
  // The zeros matter twice: the parser multiplies and adds onto them, and a part the text lacks
  // stays 0.
  std::uint32_t part[3] = {0, 0, 0};
};
// Builds each part digit by digit: in "1.12.0" the second part goes from 0 to 1, then to 1 * 10 +
// 2 = 12. The text must hold only digits and dots, as every character but a dot is taken for a
// digit.
constexpr Version ParseVersion(const char* text) {
  Version v;
  int i = 0;
  // The bound on i keeps the writes inside the array: a third dot makes i 3 and ends the loop, so
  // anything after it is ignored.
  for (const char* c = text; *c != '\0' && i < 3; ++c) {
    if (*c == '.') {
      ++i;
    } else {
      v.part[i] = v.part[i] * 10 + static_cast<std::uint32_t>(*c - '0');
    }
  }
  return v;
}
// Being constexpr, it is worked out by the compiler, and vexo_version only copies finished
// numbers.
constexpr Version kVersion = ParseVersion(VEXO_LIBRARY_VERSION);

}  // namespace

extern "C" {

// Returns string literals, which last as long as the library is loaded; the host must not free or
// change them.
const char* vexo_status_text(vexo_status status) {
  switch (status) {
    case VEXO_OK:
      return "ok";
    case VEXO_E_NOT_APPLICATION_MODE:
      return "the bridge is not attached in its application mode";
    case VEXO_E_BUSY:
      return "the previous run of the same kind still runs";
    case VEXO_E_QUERY_TIMEOUT:
      return "the bridge did not answer its target query within 10 s";
    case VEXO_E_OPEN_FAILED:
      return "the bridge could not be opened";
    case VEXO_E_QUERY_WRITE_FAILED:
      return "the target query could not be written to the bridge";
    case VEXO_E_QUERY_READ_FAILED:
      return "the target query's answer could not be read";
    case VEXO_E_UNUSABLE:
      return "the bridge did not answer, or is not in its application mode";
    case VEXO_E_RUN_FAILED:
      return "the programming run failed";
    case VEXO_E_RUN_ABANDONED:
      return "the programming run was given up";
    case VEXO_E_NO_ANSWER:
      return "the bridge did not answer the message";
    case VEXO_E_NOT_SENT:
      return "the message did not go out";
    case VEXO_E_GIVEN_UP:
      return "the exchange took too long and was given up";
    case VEXO_E_INVALID_ARGUMENT:
      return "an argument is missing or out of range";
    case VEXO_E_BUFFER_TOO_SMALL:
      return "the buffer is too small";
    case VEXO_E_NO_MEMORY:
      return "out of memory";
    case VEXO_E_INTERNAL:
      return "an error the library did not foresee";
    case VEXO_E_WRONG_THREAD:
      return "not the thread that opened the bridge";
    case VEXO_E_IN_CALLBACK:
      return "not allowed inside a callback";
    case VEXO_E_NOT_FOUND:
      return "no bridge found";
    case VEXO_E_IN_USE:
      return "the bridge is in use by another program";
    case VEXO_E_BAD_FILE:
      return "a line of the HEX text does not load";
    case VEXO_E_CANNOT_READ:
      return "the HEX file cannot be read";
    case VEXO_E_NO_IMAGE:
      return "nothing to program has been loaded";
    case VEXO_E_NO_RUN:
      return "no programming run was started";
  }
  // Reached by codes with no case above. vexo_bridge_open can return one, since WhyNotAttached
  // adds whatever error the device object left to VEXO_LAST_ERROR_BASE. Without a default label, a
  // compiler can still warn of an enumerator that was left out.
  return "unknown status";
}

// Needs no bridge and no particular thread. All three pointers are checked before the first write,
// so a refused call changes none of them.
vexo_status vexo_version(uint32_t* major, uint32_t* minor, uint32_t* patch) {
  if (major == nullptr || minor == nullptr || patch == nullptr) return VEXO_E_INVALID_ARGUMENT;
  *major = kVersion.part[0];
  *minor = kVersion.part[1];
  *patch = kVersion.part[2];
  return VEXO_OK;
}

}  // extern "C"
