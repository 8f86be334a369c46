#include "platform/errors.h"

#include <stdexcept>

namespace platform {

void check(PyStatus status) {
  if (PyStatus_Exception(status)) {
    throw std::runtime_error(status.err_msg != nullptr ? status.err_msg : "cannot start Python");
  }
}

}  // namespace platform
