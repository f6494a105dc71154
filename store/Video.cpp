/*
 * Stamps each new repost with the moment it is constructed.
 */
#include "store/Video.h"

namespace store {

Video::Video() : repostDate(foundation::Date::now()) {}

}  // namespace store
