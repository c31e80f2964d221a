/*
 * Opens a device node and reports a failure as a HidOpenError. OpenNode repeats an open that a
 * signal interrupted, moves the descriptor above the standard streams and has OpenErrorFromErrno
 * translate the errno of whichever step failed.
 */
#include "NodeOpen.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace VexoLib::platform::linux_backend {

HidOpenError OpenErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return HidOpenError::NotFound;
    // hidraw answers ENODEV once its device has gone; a node without its driver, ENXIO.
    case ENODEV:
    case ENXIO:
      return HidOpenError::Gone;
    case EACCES:
    case EPERM:
    case EROFS:
      return HidOpenError::Denied;
    default:
      return HidOpenError::Failed;
  }
}

OpenedNode OpenNode(const std::string& path, int mode) {
  if (path.empty()) return {UniqueFd(), HidOpenError::NotFound};
  int fd = -1;
  do {
    fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  UniqueFd node = AboveStandardStreams(fd);
  // AboveStandardStreams restores errno after its own close, so this is still the error of the
  // open or of the fcntl.
  if (!node.Valid()) return {UniqueFd(), OpenErrorFromErrno(errno)};
  return {std::move(node), HidOpenError::None};
}

}  // namespace VexoLib::platform::linux_backend
