/*
 * The shared list lives in a function-local static, created on the first call.
 */
#include "store/Videos.h"

namespace store {

std::vector<std::shared_ptr<Video>>& videos() {
  static std::vector<std::shared_ptr<Video>> list;
  return list;
}

}  // namespace store
